#include "filter_sort/mdTodoSort.h"
#include "oracle/ExchangeSortOracle.h"
#include "platform/XmlDocument.h"
#include "support/ListGenerator.h"

#include <benchmark/benchmark.h>
#include <optional>

using namespace vexo;

namespace {

template <typename Sort> void runSort(benchmark::State& state, int firstKey, int secondKey, Sort sort) {
    const QByteArray list = bench::generateListFile({static_cast<int>(state.range(0)), 50});
    // Parsing and freeing the list stay outside the measured time.
    std::optional<xml::Document> document;
    for (auto _ : state) {
        state.PauseTiming();
        document.emplace();
        document->loadXml(list);
        state.ResumeTiming();
        sort(*document, firstKey, secondKey);
    }
}

void engine(const xml::Document& document, int firstKey, int secondKey) {
    mdTodoSort::sortTaskNodes(document, firstKey, secondKey);
}

void BM_Sort_Defaults(benchmark::State& state) {
    runSort(state, mdTodoSort::byClass, mdTodoSort::byCategory, engine);
}
void BM_Sort_TextThenCreationDate(benchmark::State& state) {
    runSort(state, mdTodoSort::byText, mdTodoSort::byCreationDate, engine);
}
void BM_Literal_Defaults(benchmark::State& state) {
    runSort(state, mdTodoSort::byClass, mdTodoSort::byCategory, test::exchangeSortOracle);
}
void BM_Literal_TextThenCreationDate(benchmark::State& state) {
    runSort(state, mdTodoSort::byText, mdTodoSort::byCreationDate, test::exchangeSortOracle);
}

} // namespace

BENCHMARK(BM_Sort_Defaults)->Arg(10000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_TextThenCreationDate)->Arg(10000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Literal_Defaults)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Literal_TextThenCreationDate)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
