// The window's list commands on a list of a million tasks, as the user runs them (the toolbar
// button, the dialog answered): Sort and Filter beside a parse of the same file, Save beside
// `xmllint --output` of it. Each iteration is one command; they alternate between two sort
// orders and between hiding and showing the tasks of class A, so that every one does its work.
#include "app/frmMain.h"
#include "support/BenchContext.h"
#include "support/ListGenerator.h"
#include "widgets/DesktopLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

using namespace vexo;

namespace {

constexpr int listTasks = 1000000;

using bench::BenchContext;

const QString& bigListPath() {
    static const QString path =
        bench::writeGeneratedList({listTasks, 50, 0, -1}, QStringLiteral("commands.xml"));
    return path;
}

// The window with the list open, as after Open List.
struct OpenWindow {
    OpenWindow() {
        window.show();
        window.loadListFile(bigListPath());
        QCoreApplication::processEvents();
    }
    BenchContext bench;
    frmMain window{bench.context};
};

// Clicks the button and, once the dialog of that name is the modal one, plays the steps on it.
void runDialog(QWidget& window, const QString& button, const QString& dialogName,
               const std::function<void(QWidget&)>& steps) {
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (dialog != nullptr && dialog->objectName() == dialogName) {
            poll.stop();
            steps(*dialog);
        }
    });
    poll.start();
    window.findChild<QAbstractButton*>(button)->click();
}

void choose(QWidget& dialog, const QString& name) {
    dialog.findChild<QAbstractButton*>(name)->click();
}

void BM_ParseListFile(benchmark::State& state) {
    for (auto _ : state) {
        xml::Document document;
        benchmark::DoNotOptimize(document.load(bigListPath()));
    }
}
BENCHMARK(BM_ParseListFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SortCommand(benchmark::State& state) {
    OpenWindow open;
    bool byText = true;
    for (auto _ : state) {
        runDialog(open.window, QStringLiteral("cmdSort"), QStringLiteral("frmSort"), [&](QWidget& dialog) {
            choose(dialog, byText ? QStringLiteral("opt(1)") : QStringLiteral("opt(0)"));
            choose(dialog, byText ? QStringLiteral("opt2(2)") : QStringLiteral("opt2(3)"));
            choose(dialog, QStringLiteral("cmdOK"));
        });
        byText = !byText;
    }
}
BENCHMARK(BM_SortCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FilterCommand(benchmark::State& state) {
    OpenWindow open;
    for (auto _ : state) {
        runDialog(open.window, QStringLiteral("cmdFilter"), QStringLiteral("frmFilter"), [](QWidget& dialog) {
            choose(dialog, QStringLiteral("chkClass(0)"));
            choose(dialog, QStringLiteral("cmdApply"));
        });
    }
}
BENCHMARK(BM_FilterCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Save List on a list that is the file's: serialised, read back, written, flushed, renamed.
void BM_SaveCommand(benchmark::State& state) {
    OpenWindow open;
    for (auto _ : state) {
        open.window.findChild<QAbstractButton*>(QStringLiteral("cmdSaveXML"))->click();
    }
}
BENCHMARK(BM_SaveCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The whole process `xmllint --output COPY LIST`: read and write the same file.
void BM_XmllintOutput(benchmark::State& state) {
    const QString copy = bigListPath() + QStringLiteral(".xmllint.xml");
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--output"), copy, bigListPath()}) !=
            0) {
            state.SkipWithError("xmllint failed");
        }
    }
    QFile::remove(copy);
}
BENCHMARK(BM_XmllintOutput)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    applyDesktopLook();
    bigListPath(); // written before any benchmark is timed
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
