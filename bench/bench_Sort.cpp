#include "filter_sort/mdTodoSort.h"
#include "oracle/ExchangeSortOracle.h"
#include "platform/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <random>

using namespace vexo;

namespace {

// A list of n tasks in 50 categories, classes A to E, both stamp forms and short texts, so
// that the defaults meet many equal keys.
QByteArray generatedList(int n) {
    std::mt19937 random(4711);
    auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
    const char* words[] = {"milk",
                           "Call Bob",
                           "write report",
                           "tax",
                           "Buy bread and butter",
                           "fix bike",
                           "Read",
                           "plan trip to the sea",
                           "email&lt;/BR&gt;reply",
                           "garden"};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><VexoTaskList Version=\"V1.1\">"
                     "<Title>Bench</Title><CATEGORIES/><TASKS>";
    for (int k = 0; k < n; ++k) {
        const QByteArray stamp = pick(1) == 0
                                     ? QByteArray::number(2008) + QByteArray::number(1 + pick(11)) +
                                           QByteArray::number(1 + pick(27))
                                     : QByteArray("200802091405") + QByteArray::number(10 + pick(49)) + "_" +
                                           QByteArray::number(1000 + pick(8999));
        xml += "<TASK><Class>" + QByteArray(1, char('A' + pick(4))) + "</Class><CategoryID>id" +
               QByteArray::number(pick(50)) + "</CategoryID><CDate>" + stamp + "</CDate><Description>" +
               words[pick(9)] + " " + QByteArray::number(pick(999)) +
               "</Description><isVisible>1</isVisible></TASK>";
    }
    return xml + "</TASKS></VexoTaskList>";
}

template <typename Sort> void runSort(benchmark::State& state, int firstKey, int secondKey, Sort sort) {
    const QByteArray list = generatedList(static_cast<int>(state.range(0)));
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
