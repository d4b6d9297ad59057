// The sort and the filter pass, at up to 100,000 tasks beside a walk that only reads the texts
// they read, and at 2,000 beside the literal exchange procedure.
#include "filter_sort/VisibilityFilter.h"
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

xml::Document loadedList(int tasks) {
    xml::Document document;
    document.loadXml(bench::generateListFile({tasks, 50}));
    return document;
}

// What a pass over all tasks costs at least: each task's children found and their texts read.
void BM_ReadTaskTextsOnly(benchmark::State& state) {
    const xml::Document document = loadedList(static_cast<int>(state.range(0)));
    const xml::Node tasks = document.requireChild("VexoTaskList").requireChild("TASKS");
    xml::ChildTextReader fields{"Class", "Description", "CDate", "CategoryID", "isVisible"};
    for (auto _ : state) {
        qsizetype total = 0;
        for (xml::NodeView task = tasks.view().firstChild(); task; task = task.nextSibling()) {
            fields.read(task);
            total +=
                fields.requireText(0).size() + fields.requireText(3).size() + fields.requireText(4).size();
        }
        benchmark::DoNotOptimize(total);
    }
}

// Every iteration hides or shows again the tasks of class A, a fifth of them.
void BM_Filter_HideClassA(benchmark::State& state) {
    const xml::Document document = loadedList(static_cast<int>(state.range(0)));
    bool hide = true;
    for (auto _ : state) {
        VisibilityFilter::apply(document, {!hide, true, true, true, true}, {{QStringLiteral("id1"), true}});
        hide = !hide;
    }
}

} // namespace

BENCHMARK(BM_Sort_Defaults)->Arg(100000)->Arg(10000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_TextThenCreationDate)->Arg(100000)->Arg(10000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTaskTextsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_HideClassA)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Literal_Defaults)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Literal_TextThenCreationDate)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
