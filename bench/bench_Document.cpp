// Loading and saving a list of 10,000 tasks, each beside plain libxml2 on the same file, and
// the recovery copy of unsaved changes beside the save, and what starting a copy costs the
// window at 10,000 and 1,000,000 tasks. Before the benchmarks: the peak memory
// of saving a list of 100,000 tasks beside that of holding it.
#include "document/RecoveryStore.h"
#include "platform/SnapshotJob.h"
#include "platform/XmlDocument.h"
#include "support/ListGenerator.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

const QString& listPath() {
    static const QString path = vexo::bench::writeGeneratedList({});
    return path;
}

// Plain libxml2: the file's bytes read and parsed, nothing else. (xmlReadFile would go through
// the external entity loader, which the program replaces with one that refuses everything.)
xmlDocPtr plainParse() {
    QFile file(listPath());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    return xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                         XML_PARSE_NONET);
}

void BM_PlainLibxml2Parse(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = plainParse();
        if (doc == nullptr) {
            state.SkipWithError("parse failed");
        }
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_PlainLibxml2Parse)->Unit(benchmark::kMillisecond);

void BM_LoadListFile(benchmark::State& state) {
    for (auto _ : state) {
        vexo::xml::Document document;
        if (!document.load(listPath())) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_LoadListFile)->Unit(benchmark::kMillisecond);

void BM_PlainLibxml2Serialise(benchmark::State& state) {
    xmlDocPtr doc = plainParse();
    for (auto _ : state) {
        xmlChar* buffer = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &buffer, &size, "iso-8859-1");
        benchmark::DoNotOptimize(buffer);
        xmlFree(buffer);
    }
    xmlFreeDoc(doc);
}
BENCHMARK(BM_PlainLibxml2Serialise)->Unit(benchmark::kMillisecond);

void BM_SerialiseList(benchmark::State& state) {
    vexo::xml::Document document;
    document.load(listPath());
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.serialize());
    }
}
BENCHMARK(BM_SerialiseList)->Unit(benchmark::kMillisecond);

// The bytes a save writes: serialised, then read back and compared with the document.
void BM_CommittedBytes(benchmark::State& state) {
    vexo::xml::Document document;
    document.load(listPath());
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.committedBytes());
    }
}
BENCHMARK(BM_CommittedBytes)->Unit(benchmark::kMillisecond);

// The whole save, with the temporary file, the flush to disk and the rename.
void BM_SaveListFile(benchmark::State& state) {
    vexo::xml::Document document;
    document.load(listPath());
    const QString target = listPath() + QStringLiteral(".saved.xml");
    for (auto _ : state) {
        document.save(target);
    }
}
BENCHMARK(BM_SaveListFile)->Unit(benchmark::kMillisecond);

// What the window does about 2 s after a change: the whole list written as its recovery copy.
void BM_WriteRecoveryCopy(benchmark::State& state) {
    vexo::xml::Document document;
    document.load(listPath());
    const vexo::RecoveryStore store(vexo::bench::benchFolder() + QStringLiteral("/state"));
    for (auto _ : state) {
        store.write(listPath(), document);
    }
    store.remove(listPath());
}
BENCHMARK(BM_WriteRecoveryCopy)->Unit(benchmark::kMillisecond);

// What the window itself spends on a recovery copy now that a snapshot of the process writes
// it: starting that snapshot, at 10,000 and 1,000,000 tasks. The writing is waited for outside
// the measurement.
void BM_StartRecoveryCopy(benchmark::State& state) {
    const QString path = vexo::bench::writeGeneratedList({static_cast<int>(state.range(0)), 50},
                                                         QStringLiteral("copied-%1.xml").arg(state.range(0)));
    vexo::xml::Document document;
    document.load(path);
    const vexo::RecoveryStore store(vexo::bench::benchFolder() + QStringLiteral("/state"));
    vexo::SnapshotJob job;
    vexo::SnapshotJob::gatherIntoHugePages();
    for (auto _ : state) {
        if (job.start([&] { store.write(path, document); })) {
            state.SkipWithError("the copy could not be started");
        }
        state.PauseTiming();
        job.waitForFinished();
        state.ResumeTiming();
    }
    store.remove(path);
    QFile::remove(path);
}
BENCHMARK(BM_StartRecoveryCopy)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(10);

// How far above the document's own memory the process's peak goes while `step` runs.
long peakAbove(long held, const std::function<void()>& step) {
    vexo::bench::resetPeakMemory();
    step();
    return vexo::bench::statusKilobytes("VmHWM:") - held;
}

void reportSavePeakMemory() {
    const QString path = vexo::bench::writeGeneratedList({100000, 50}, QStringLiteral("big.xml"));
    const long empty = vexo::bench::statusKilobytes("VmRSS:");
    vexo::xml::Document document;
    document.load(path);
    const long held = vexo::bench::statusKilobytes("VmRSS:");
    if (!vexo::bench::resetPeakMemory()) {
        std::printf("The peak memory cannot be measured here.\n");
        return;
    }
    const long saving = peakAbove(held, [&] { document.save(path + QStringLiteral(".saved.xml")); });
    const vexo::RecoveryStore store(vexo::bench::benchFolder() + QStringLiteral("/state"));
    const long copying = peakAbove(held, [&] { store.write(path, document); });
    store.remove(path);
    std::printf("Memory (VmRSS, VmHWM) with a 100,000-task list: the document %ld kB, its save +%ld kB "
                "more, its recovery copy +%ld kB more\n",
                held - empty, saving, copying);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    reportSavePeakMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
