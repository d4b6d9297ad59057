#include "export/ExportCommand.h"

#include "board/HeadlessBoard.h"
#include "board/Housekeeping.h"
#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"
#include "document/BoardBuildWalk.h"
#include "document/TaskListDocument.h"
#include "export/ExportFormats.h"
#include "platform/Error.h"
#include "platform/FileIdentity.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>

namespace vexo::ExportCommand {

namespace {

const char* const usage =
    "Usage: vexotodo-export LIST.xml --format text|html|ics --output FILE\n"
    "       vexotodo-export --help | --version\n"
    "\n"
    "Writes the visible tasks of a VexoTODO task list as a plain-text file, an HTML page or an\n"
    "iCalendar file, byte for byte as the program's Export dialog does. The list file is only read:\n"
    "an output file that is the list file itself is refused. --output - writes to standard output.\n"
    "Exit status: 0 on success, 1 when the list cannot be read or the export fails, 2 for bad\n"
    "arguments.\n";

// The boxes the program would show, as lines on the error stream.
class StreamMessages : public MessageBoxService {
public:
    explicit StreamMessages(std::ostream& err) : err_(err) {}

    MessageAnswer show(const MessageBoxRequest& request) override {
        err_ << request.title.toStdString() << ": " << request.text.toStdString() << '\n';
        return MessageAnswer::Ok;
    }

private:
    std::ostream& err_;
};

struct Arguments {
    QString list;
    QString format;
    QString output;
    bool help = false;
    bool version = false;
};

// Reads the arguments; an empty message means they are good.
QString parse(const QStringList& arguments, Arguments& parsed) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, format, output});
    if (!parser.parse(QStringList{QStringLiteral("vexotodo-export")} + arguments)) {
        return parser.errorText();
    }
    parsed.help = parser.isSet(help);
    parsed.version = parser.isSet(version);
    if (parsed.help || parsed.version) {
        return {};
    }
    const QStringList lists = parser.positionalArguments();
    if (lists.size() > 1) {
        return QStringLiteral("more than one list file given");
    }
    parsed.list = lists.value(0);
    parsed.format = parser.value(format);
    parsed.output = parser.value(output);
    if (parsed.list.isEmpty()) {
        return QStringLiteral("no list file given");
    }
    if (findExportFormat(parsed.format) == nullptr) {
        return parsed.format.isEmpty() ? QStringLiteral("no format given")
                                       : QStringLiteral("unknown format ") + parsed.format;
    }
    if (parsed.output.isEmpty()) {
        return QStringLiteral("no output file given");
    }
    // "-" is standard output, never a file of that name.
    if (parsed.output != u"-" && isSameFile(parsed.list, parsed.output)) {
        return QStringLiteral("the output file %1 is the list file itself, which is only read")
            .arg(parsed.output);
    }
    return {};
}

// Loads the list as Open List does, then lets the housekeeping remove the shown DELETE tasks.
// False when the load or the build reported a failure.
bool loadList(const QString& path, xml::Document& listDOM, const Clock& clock, CategoryTable& categories,
              MessageBoxService& messages) {
    if (!listDOM.load(path)) {
        messages.showError(loadFailureMessage(path, listDOM.lastError()));
    }
    HeadlessBoard board(categories);
    return runReported(QStringLiteral("File-Format-Error: "), messages, [&] {
        walkBoardBuild(listDOM, clock, board);
        while (board.deletedTaskShown()) {
            Housekeeping::removeFirstDeletedTask(listDOM);
            walkBoardBuild(listDOM, clock, board);
        }
    });
}

// False when the export failed.
bool exportTo(const Arguments& parsed, const xml::Document& listDOM, const CategoryTable& categories,
              const QString& target, const Clock& clock, MessageBoxService& messages) {
    const TaskClasses classes;
    return findExportFormat(parsed.format)->write(listDOM, target, {categories, classes, clock, messages});
}

// The writers write files; for standard output they write a scratch file that is then copied
// whole, so that a failed export prints nothing but its message. False when it failed.
bool exportToStandardOutput(const Arguments& parsed, const xml::Document& listDOM,
                            const CategoryTable& categories, const Clock& clock, MessageBoxService& messages,
                            std::ostream& out) {
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        messages.showError(QStringLiteral("No scratch folder for the export: ") + scratch.errorString());
        return false;
    }
    const QString target = scratch.filePath(QStringLiteral("export"));
    const bool exported = exportTo(parsed, listDOM, categories, target, clock, messages);
    QFile written(target);
    if (!exported || !written.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = written.readAll();
    out.write(bytes.constData(), bytes.size());
    out.flush();
    return out.good();
}

} // namespace

int run(const QStringList& arguments, const Clock& clock, std::ostream& out, std::ostream& err) {
    Arguments parsed;
    const QString problem = parse(arguments, parsed);
    if (!problem.isEmpty()) {
        err << "vexotodo-export: " << problem.toStdString() << "\n\n" << usage;
        return exitUsage;
    }
    if (parsed.help) {
        out << usage;
        return exitSuccess;
    }
    if (parsed.version) {
        out << "vexotodo-export " << versionText().toStdString() << '\n';
        return exitSuccess;
    }

    StreamMessages messages(err);
    CategoryTable categories;
    xml::Document listDOM;
    if (!loadList(parsed.list, listDOM, clock, categories, messages)) {
        return exitFailure;
    }
    if (parsed.output == u"-") {
        return exportToStandardOutput(parsed, listDOM, categories, clock, messages, out) ? exitSuccess
                                                                                         : exitFailure;
    }
    return exportTo(parsed, listDOM, categories, parsed.output, clock, messages) ? exitSuccess : exitFailure;
}

} // namespace vexo::ExportCommand
