// Files of about 1 MB built to cost a reader the most time or memory, each answered (opened or
// refused) by the load and the command-line export. Time is measured here; the peak memory of a
// fresh process doing the same is reported as the counter peak_MB.
#include "export/ExportCommand.h"
#include "platform/Clock.h"
#include "platform/XmlParser.h"
#include "support/ListGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int megabyte = 1000 * 1000;

QByteArray repeated(const QByteArray& piece, int bytes) {
    return piece.repeated(bytes / static_cast<int>(piece.size()));
}

QByteArray manyAttributes(int bytes) {
    QByteArray tag = "<VexoTaskList";
    for (int i = 0; tag.size() < bytes; ++i) {
        tag += " a" + QByteArray::number(i) + "=\"1\"";
    }
    return tag + "/>";
}

QByteArray inUtf16(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray nestedEntities() {
    QByteArray list = "<!DOCTYPE VexoTaskList [<!ENTITY l0 \"" + QByteArray(100, 'x') + "\">";
    for (int level = 1; level <= 4; ++level) {
        list += "<!ENTITY l" + QByteArray::number(level) + " \"" +
                repeated("&l" + QByteArray::number(level - 1) + ";", 40) + "\">";
    }
    return list + "]><VexoTaskList>" + repeated("&l4;", megabyte) + "</VexoTaskList>";
}

QByteArray namespacesInScope() {
    QByteArray open;
    QByteArray close;
    for (int level = 0; open.size() < megabyte / 2; ++level) {
        open += "<e";
        for (int i = 0; i < 900; ++i) {
            open += " xmlns:p" + QByteArray::number(level * 900 + i) + "=\"u\"";
        }
        open += ">";
        close.prepend("</e>");
    }
    return open + repeated("<x p0:a=\"1\"/>", megabyte / 2) + close;
}

QByteArray attributesJustBelowTheLimit() {
    QByteArray element = "<TASK";
    for (int i = 0; i < vexo::xml::maxAttributesPerElement; ++i) {
        element += " a" + QByteArray::number(i) + "=\"\"";
    }
    return "<VexoTaskList><Title/><TASKS>" + repeated(element + "/>", megabyte) + "</TASKS></VexoTaskList>";
}

// An attribute declared with an enumeration of distinct values that fills `bytes`.
QByteArray enumeration(int bytes) {
    QByteArray values = "v0";
    for (int i = 1; values.size() < bytes; ++i) {
        values += "|v" + QByteArray::number(i);
    }
    return "<!DOCTYPE VexoTaskList [<!ATTLIST TASK a (" + values + ") #IMPLIED>]>";
}

// A thousand declared defaults, each of which libxml2 would add to every empty element.
QByteArray attributeDefaults() {
    QByteArray list = "<!DOCTYPE VexoTaskList [<!ATTLIST b";
    for (int i = 0; i < 1000; ++i) {
        list += " a" + QByteArray::number(i) + " CDATA \"v\"";
    }
    list += ">]><VexoTaskList>";
    return list + repeated("<b/>", megabyte - static_cast<int>(list.size())) + "</VexoTaskList>";
}

QByteArray tinyTasks() {
    return "<VexoTaskList><Title>t</Title><CATEGORIES/><TASKS>" +
           repeated("<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>1</CDate><Description>d"
                    "</Description><isVisible>1</isVisible></TASK>",
                    megabyte) +
           "</TASKS></VexoTaskList>";
}

struct Hostile {
    const char* name;
    std::function<QByteArray()> bytes;
};

const Hostile hostileLists[] = {
    {"AttributesOfOneElement", [] { return manyAttributes(megabyte); }},
    {"AttributesInUtf16", [] { return inUtf16(manyAttributes(megabyte / 2)); }},
    {"AttributesJustBelowTheLimit", attributesJustBelowTheLimit},
    {"NestedEntities", nestedEntities},
    {"OneEntityManyTimes",
     [] {
         return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(1000, 'y') + "\">]><r>" +
                repeated("&e;", megabyte) + "</r>";
     }},
    {"NamespacesInScope", namespacesInScope},
    {"NamespaceDefaults",
     [] {
         return "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA \"u\">]><r>" + repeated("<r/>", megabyte) + "</r>";
     }},
    {"EmptyElements", [] { return "<VexoTaskList>" + repeated("<b/>", megabyte) + "</VexoTaskList>"; }},
    {"DeepNesting", [] { return repeated("<a>", megabyte / 2) + repeated("</a>", megabyte / 2); }},
    {"CharacterReferences", [] { return "<r>" + repeated("&#x10000;", megabyte) + "</r>"; }},
    {"LongNames", [] { return "<r>" + repeated("<" + QByteArray(60000, 'n') + "/>", megabyte) + "</r>"; }},
    {"TinyTasks", tinyTasks},
    {"EnumerationValues", [] { return enumeration(megabyte) + "<VexoTaskList/>"; }},
    // The whole declaration in the first piece, which libxml2 reads before anything can count it.
    {"EnumerationInTheFirstPiece",
     [] {
         return enumeration(60000) + "<VexoTaskList>" + repeated("<b/>", megabyte - 70000) +
                "</VexoTaskList>";
     }},
    {"AttributeDefaults", attributeDefaults},
};

QString hostileFile(const Hostile& hostile) {
    const QString path =
        QDir(vexo::bench::benchFolder()).filePath(QString::fromLatin1(hostile.name) + ".xml");
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(hostile.bytes());
    }
    return path;
}

// What the program does with a list it is given: load it, build it, write the text export.
void answer(const QString& path) {
    std::ostringstream out;
    std::ostringstream err;
    const QString exportPath = path + QStringLiteral(".txt");
    const vexo::SystemClock clock;
    vexo::ExportCommand::run(
        {path, QStringLiteral("--format"), QStringLiteral("text"), QStringLiteral("--output"), exportPath},
        clock, out, err);
}

// The peak memory of a child process that does the work: an upper bound, as the child starts
// with the pages of this process.
double childPeakMegabytes(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Hostile(benchmark::State& state, const Hostile& hostile) {
    const QString path = hostileFile(hostile);
    for (auto _ : state) {
        answer(path);
    }
    state.counters["file_kB"] = static_cast<double>(QFile(path).size()) / 1000.0;
    state.counters["peak_MB"] = childPeakMegabytes([&] { answer(path); });
}

[[maybe_unused]] const bool registered = [] {
    for (const Hostile& hostile : hostileLists) {
        benchmark::RegisterBenchmark((std::string("BM_Hostile/") + hostile.name).c_str(), BM_Hostile, hostile)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
