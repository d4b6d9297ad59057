// The board: a build from a 10,000-task list with 200 shown beside creating 200 bare rows (a
// rebuild, which fills the rows of the previous build, and the first build of a window), one
// typed character in entry 100 of 200 beside a plain insert into a lone text box, and the
// process's peak memory with that list open beside an empty start.
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "platform/AtomicFile.h"
#include "support/BenchContext.h"
#include "support/ListGenerator.h"
#include "support/ProcessMemory.h"
#include "widgets/DesktopLook.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace vexo;

namespace {

using bench::BenchContext;

const QString& bigListPath() {
    static const QString path = bench::writeGeneratedList({10000, 50, 0, 200}, QStringLiteral("board.xml"));
    return path;
}

void BM_CreateBareRows(benchmark::State& state) {
    QWidget board;
    board.resize(640, 480);
    board.show();
    for (auto _ : state) {
        std::vector<std::unique_ptr<QWidget>> rows;
        for (int i = 0; i < 200; ++i) {
            auto row = std::make_unique<QWidget>(&board);
            new QLabel(QStringLiteral("A"), row.get());
            new QLabel(row.get());
            auto* text = new QTextEdit(row.get());
            text->setPlainText(QStringLiteral("call Anna about the bicycle"));
            new QLabel(QStringLiteral("Category"), row.get());
            row->show();
            rows.push_back(std::move(row));
        }
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_CreateBareRows)->Unit(benchmark::kMillisecond);

void BM_BoardBuild(benchmark::State& state) {
    BenchContext bench;
    frmMain window(bench.context);
    window.show();
    window.loadListFile(bigListPath());
    for (auto _ : state) {
        window.buildBoardFromDOM();
        QCoreApplication::sendPostedEvents();
    }
    if (window.entryCount() != 200) {
        state.SkipWithError("the board does not show 200 entries");
    }
}
BENCHMARK(BM_BoardBuild)->Unit(benchmark::kMillisecond);

// The first build of a window, which has no rows yet, inside opening the list...
void BM_OpenListInAFreshWindow(benchmark::State& state) {
    BenchContext bench;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<frmMain>(bench.context);
        window->show();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        window->loadListFile(bigListPath());
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenListInAFreshWindow)->Unit(benchmark::kMillisecond);

// ... beside reading the same file into a document alone.
void BM_ReadListFileOnly(benchmark::State& state) {
    for (auto _ : state) {
        xml::Document document;
        benchmark::DoNotOptimize(document.load(bigListPath()));
    }
}
BENCHMARK(BM_ReadListFileOnly)->Unit(benchmark::kMillisecond);

// Opening the list again in a window that shows it (its rows reused), the anchor of ...
void BM_OpenListAgain(benchmark::State& state) {
    BenchContext bench;
    frmMain window(bench.context);
    window.show();
    window.loadListFile(bigListPath());
    for (auto _ : state) {
        window.loadListFile(bigListPath());
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_OpenListAgain)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

// ... the reload when another program saved the list and the window has no unsaved changes,
// the way the watch starts it: focus, caret and scroll position kept.
void BM_ReloadChangedElsewhere(benchmark::State& state) {
    BenchContext bench;
    const QString path = bigListPath() + QStringLiteral(".reloaded.xml");
    QFile::remove(path);
    QFile::copy(bigListPath(), path);
    QFile original(path);
    original.open(QIODevice::ReadOnly);
    const QByteArray bytes = original.readAll();
    QByteArray changed = bytes;
    changed.replace(QByteArrayLiteral("<Title>"), QByteArrayLiteral("<Title>x"));
    frmMain window(bench.context);
    window.show();
    window.loadListFile(path);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        writeFileAtomically(path, flip ? changed : bytes);
        state.ResumeTiming();
        Q_EMIT window.list().fileTouched();
        QCoreApplication::sendPostedEvents();
    }
    if (window.listIsChanged()) {
        state.SkipWithError("the reload left the list changed");
    }
}
BENCHMARK(BM_ReloadChangedElsewhere)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

// The event loop for 100 ms, idle: with no list open (no watch), the anchor of ...
void idleLoop(benchmark::State& state, frmMain& window) {
    window.show();
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void BM_IdleWithoutAList(benchmark::State& state) {
    BenchContext bench;
    frmMain window(bench.context);
    idleLoop(state, window);
}
BENCHMARK(BM_IdleWithoutAList)->Unit(benchmark::kMillisecond);

// ... the same with the 10,000-task list open and its file and folder watched.
void BM_IdleWithTheListWatched(benchmark::State& state) {
    BenchContext bench;
    frmMain window(bench.context);
    window.loadListFile(bigListPath());
    idleLoop(state, window);
}
BENCHMARK(BM_IdleWithTheListWatched)->Unit(benchmark::kMillisecond);

// Inserts one character per iteration; every 40 characters the text is reset untimed.
void typeInto(benchmark::State& state, QTextEdit& box) {
    const QString start = box.toPlainText();
    int typed = 0;
    for (auto _ : state) {
        box.textCursor().insertText(QStringLiteral("x"));
        if (++typed == 40) {
            state.PauseTiming();
            box.setPlainText(start);
            typed = 0;
            state.ResumeTiming();
        }
    }
}

void BM_PlainInsertIntoLoneTextBox(benchmark::State& state) {
    QTextEdit box;
    box.resize(493, 30);
    box.setPlainText(QStringLiteral("call Anna about the bicycle"));
    box.show();
    typeInto(state, box);
}
// Every repetition is reported (the console shows the aggregates), so that scripts/bench pairs
// the two benchmarks repetition by repetition.
BENCHMARK(BM_PlainInsertIntoLoneTextBox)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->DisplayAggregatesOnly();

void BM_TypeInEntry100Of200(benchmark::State& state) {
    BenchContext bench;
    frmMain window(bench.context);
    window.show();
    window.loadListFile(bigListPath());
    QTextEdit* box = window.entry(100).panel()->findChild<QTextEdit*>(QStringLiteral("txtSubject"));
    typeInto(state, *box);
}
BENCHMARK(BM_TypeInEntry100Of200)->Unit(benchmark::kMicrosecond)->Repetitions(15)->DisplayAggregatesOnly();

// Peak memory before any benchmark ran: the empty window, then the 10,000-task list open.
void reportPeakMemory() {
    BenchContext bench;
    bigListPath();
    frmMain window(bench.context);
    window.show();
    QCoreApplication::processEvents();
    const long empty = bench::statusKilobytes("VmHWM:");
    window.loadListFile(bigListPath());
    QCoreApplication::processEvents();
    const long open = bench::statusKilobytes("VmHWM:");
    std::printf("Peak memory (VmHWM): empty start %ld kB, 10,000-task list open %ld kB (+%ld kB)\n", empty,
                open, open - empty);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    applyDesktopLook();
    reportPeakMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
