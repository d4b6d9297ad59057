// Each writer on a generated list of 10,000 visible tasks in 50 categories, beside the anchor:
// the same bytes written to the same folder with one buffered write. And vexotodo-export on
// 100,000 tasks with 1% of them DELETE, beside the same list without DELETE tasks.
#include "export/ExportCommand.h"
#include "export/HtmlExport.h"
#include "export/IcsExport.h"
#include "export/TextExport.h"
#include "model/CategoryTable.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/XmlDocument.h"
#include "support/ListGenerator.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <functional>
#include <sstream>

namespace {

using namespace vexo;

constexpr int taskCount = 10000;
constexpr int categoryCount = 50;

// The date and time never move, so an export that prints them gives the same bytes on every run
// and its size can be compared between runs. 9 February 2008 comes out as 09.02.2008, whatever the
// machine's locale.
class FixedDateClock : public Clock {
public:
    QDate currentDate() const override { return {2008, 2, 9}; }
    QTime currentTime() const override { return {14, 5, 9}; }
    QString shortDate(const QDate& date) const override {
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    }
};

// Shared by the writer benchmarks, their anchors and the bare walk, so they all work on the same
// loaded document. The categories are filled from that document, so the load has to come first.
struct Fixture {
    // The list as the program exports it: loaded from its file.
    Fixture() {
        document.load(bench::writeGeneratedList({taskCount, categoryCount}));
        categories.setCategoriesDOMElement(document);
    }
    QString path(const char* name) const {
        return QDir(bench::benchFolder()).filePath(QString::fromLatin1(name));
    }

    xml::Document document;
    CategoryTable categories;
    TaskClasses classes;
    FixedDateClock clock;
};

Fixture& fixture() {
    // Built on the first call and kept until the process ends. Google Benchmark may call a
    // benchmark function several times while it settles the iteration count, and the list is not
    // loaded again each time. Callers fetch it before their timed loop, which keeps the load out
    // of the figures.
    static Fixture instance;
    return instance;
}

using Writer = std::function<ExportResult(Fixture&, const QString&)>;

void runWriter(benchmark::State& state, const Writer& writer, const char* name) {
    Fixture& f = fixture();
    const QString target = f.path(name);
    ExportResult result;
    for (auto _ : state) {
        result = writer(f, target);
    }
    // Notices count as failures even when the result is ok, so a run that wrote the file but had
    // something to report is marked as an error. Only the last iteration's result is looked at.
    const QStringList failures = result.notices + (result.ok ? QStringList() : QStringList{result.errorText});
    if (!failures.isEmpty()) {
        state.SkipWithError(failures.join(u'\n').toStdString().c_str());
    }
    state.counters["bytes"] = static_cast<double>(QFile(target).size());
}

// The anchor: the bytes the writer produced, written again with one buffered write.
void runAnchor(benchmark::State& state, const Writer& writer, const char* name) {
    Fixture& f = fixture();
    const QString source = f.path(name);
    // The writer runs once, untimed, into a file name of the anchor's own, so the anchor also
    // works when a filter leaves the writer's benchmark out.
    writer(f, source);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no export to compare with");
        return;
    }
    const QByteArray bytes = in.readAll();
    const QString target = source + QStringLiteral(".anchor");
    for (auto _ : state) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
            state.SkipWithError("anchor write failed");
            break;
        }
        // Closing is part of the timed work, because QFile may still hold buffered bytes that only
        // reach the file here.
        out.close();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// These three give the export functions one signature, so that runWriter and runAnchor can take
// any of them. Only the HTML export needs the task classes and the clock.
const Writer text = [](Fixture& f, const QString& path) {
    return exportText(f.document, f.categories, path);
};
const Writer html = [](Fixture& f, const QString& path) {
    return exportHTML(f.document, f.categories, f.classes, path, f.clock);
};
const Writer ics = [](Fixture& f, const QString& path) { return exportICS(f.document, f.categories, path); };

void BM_TextExport(benchmark::State& state) {
    runWriter(state, text, "list.txt");
}
void BM_TextAnchor(benchmark::State& state) {
    runAnchor(state, text, "anchor.txt");
}
void BM_HtmlExport(benchmark::State& state) {
    runWriter(state, html, "list.html");
}
void BM_HtmlAnchor(benchmark::State& state) {
    runAnchor(state, html, "anchor.html");
}
void BM_IcsExport(benchmark::State& state) {
    runWriter(state, ics, "list.ics");
}
void BM_IcsAnchor(benchmark::State& state) {
    runAnchor(state, ics, "anchor.ics");
}

// The floor under every writer: the walk over the tasks, reading the fields each one uses.
void BM_ReadTasksOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // The position in this list is the index given to requireText below, from 0 for isVisible
        // to 4 for Description; a field added here also needs the loop bound of 5 raised.
        xml::ChildTextReader fields{"isVisible", "Class", "CategoryID", "CDate", "Description"};
        std::size_t checksum = 0;
        for (xml::Node task = f.document.requireChild("VexoTaskList").requireChild("TASKS").firstChild();
             task; task = task.nextSibling()) {
            fields.read(task.view());
            for (std::size_t i = 0; i < 5; ++i) {
                for (const char c : fields.requireText(i)) {
                    // Summing each byte makes the walk touch the text itself, and DoNotOptimize
                    // keeps the compiler from dropping the sum.
                    checksum += static_cast<unsigned char>(c);
                }
            }
        }
        benchmark::DoNotOptimize(checksum);
    }
}

// The whole scripted export: load, stamps, the removal of the shown DELETE tasks, the writer.
void runCommand(benchmark::State& state, const bench::ListShape& shape, const char* name) {
    const QString list = bench::writeGeneratedList(shape, QString::fromLatin1(name) + QStringLiteral(".xml"));
    const QString target =
        QDir(bench::benchFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".txt"));
    const FixedDateClock clock;
    for (auto _ : state) {
        // Fresh streams in each iteration, so a failure reports only the messages of its own run.
        std::ostringstream out;
        std::ostringstream err;
        if (ExportCommand::run({list, QStringLiteral("--format"), QStringLiteral("text"),
                                QStringLiteral("--output"), target},
                               clock, out, err) != ExportCommand::exitSuccess) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFile(target).size());
}

constexpr int commandTaskCount = 100000;

void BM_CommandWithoutDeletes(benchmark::State& state) {
    runCommand(state, {commandTaskCount, categoryCount}, "plain");
}
void BM_CommandWithDeletes(benchmark::State& state) {
    bench::ListShape shape{commandTaskCount, categoryCount};
    // One task in 100 is DELETE, which makes 1,000 of the 100,000.
    shape.deleteEvery = 100;
    runCommand(state, shape, "deletes");
}

} // namespace

// Benchmarks run in the order registered here, so each writer is reported directly above its
// anchor.
BENCHMARK(BM_ReadTasksOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandWithoutDeletes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandWithDeletes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
