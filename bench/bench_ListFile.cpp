// A list of 10,000 tasks with other writers: what reading it as a list file adds to loading it,
// a merge with one change on each side beside the load, and a save that checks the file
// beside the plain save. Each figure stands beside its anchor in the same run.
#include "document/TaskListDocument.h"
#include "model/ListFile.h"
#include "platform/AtomicFile.h"
#include "support/ListGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

using vexo::ListFile;
namespace xml = vexo::xml;

void setDescription(const xml::Document& list, int position, const QString& text) {
    xml::Node task = vexo::tasksElement(list).firstChild();
    for (int i = 0; i < position; ++i) {
        task = task.nextSibling();
    }
    task.requireChild(vexo::tags::description).setText(text);
}

// The generated list as the program saves it, with identifiers.
const QString& listPath() {
    static const QString path = [] {
        const QString generated = vexo::bench::writeGeneratedList({});
        ListFile file(generated);
        file.save(file.read());
        return generated;
    }();
    return path;
}

void BM_LoadList(benchmark::State& state) {
    for (auto _ : state) {
        xml::Document document;
        if (!document.load(listPath())) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond);

// The load with the file's identity, its digest and the fingerprints of every task.
void BM_ReadListFile(benchmark::State& state) {
    for (auto _ : state) {
        ListFile file(listPath());
        benchmark::DoNotOptimize(file.read());
    }
}
BENCHMARK(BM_ReadListFile)->Unit(benchmark::kMillisecond);

// Another writer changed task 10 on disk, this side task 9000: the file is read and merged.
void BM_MergeOneChangeEachSide(benchmark::State& state) {
    const QString path = listPath() + QStringLiteral(".merged.xml");
    xml::Document original;
    original.load(listPath());
    const QByteArray originalBytes = original.serialize();
    setDescription(original, 10, QStringLiteral("changed there"));
    const QByteArray theirsBytes = original.serialize();
    // The list and its file live on past the timed part: freeing them is no part of a merge.
    std::optional<ListFile> file;
    std::optional<xml::Document> mine;
    for (auto _ : state) {
        state.PauseTiming();
        mine.reset();
        vexo::writeFileAtomically(path, originalBytes);
        file.emplace(path);
        mine = file->read();
        setDescription(*mine, 9000, QStringLiteral("changed here"));
        vexo::writeFileAtomically(path, theirsBytes);
        state.ResumeTiming();
        if (!file->mergeFromDisk(*mine)) {
            state.SkipWithError("nothing merged");
        }
    }
}
BENCHMARK(BM_MergeOneChangeEachSide)->Unit(benchmark::kMillisecond);

void BM_PlainSave(benchmark::State& state) {
    xml::Document document;
    document.load(listPath());
    const QString target = listPath() + QStringLiteral(".plain.xml");
    for (auto _ : state) {
        document.save(target);
    }
}
BENCHMARK(BM_PlainSave)->Unit(benchmark::kMillisecond);

// Nothing changed on disk: the check is one file-status call before the rename.
void BM_CheckedSaveNothingChangedOnDisk(benchmark::State& state) {
    const QString target = listPath() + QStringLiteral(".checked.xml");
    QFile::remove(target);
    QFile::copy(listPath(), target);
    ListFile file(target);
    const xml::Document document = file.read();
    for (auto _ : state) {
        if (!file.save(document).saved) {
            state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(BM_CheckedSaveNothingChangedOnDisk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
