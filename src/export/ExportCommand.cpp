#include "export/ExportCommand.h"

#include "board/Housekeeping.h"
#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"
#include "document/BoardBuildWalk.h"
#include "export/HtmlExport.h"
#include "export/IcsExport.h"
#include "export/TextExport.h"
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
    "iCalendar file, byte for byte as the program's Export dialog does. The list file is only read.\n"
    "--output - writes to standard output.\n"
    "Exit status: 0 on success, 1 when the list cannot be read or the export fails, 2 for bad\n"
    "arguments.\n";

// The texts that report a failure, as opposed to a warning that lets the work go on.
const QStringList failurePrefixes{QStringLiteral("XML-Read-Error: "), QStringLiteral("File-Format-Error: "),
                                  QStringLiteral("Text-Export-Error: "),
                                  QStringLiteral("HTML-Export-Error: "),
                                  QStringLiteral("ICS-Export-Error: ")};

class StreamMessages : public MessageBoxService {
public:
    explicit StreamMessages(std::ostream& err) : err_(err) {}

    MessageAnswer show(const MessageBoxRequest& request) override {
        err_ << request.title.toStdString() << ": " << request.text.toStdString() << '\n';
        for (const QString& prefix : failurePrefixes) {
            failed_ = failed_ || request.text.startsWith(prefix);
        }
        return MessageAnswer::Ok;
    }
    bool failed() const { return failed_; }

private:
    std::ostream& err_;
    bool failed_ = false;
};

// The board build without a board: the same walk, stamps and checks, and the same binding of
// the category table; it notes shown tasks of class DELETE, which the program removes at once.
class HeadlessBoard : public BoardBuildTarget {
public:
    explicit HeadlessBoard(CategoryTable& categories) : categories_(categories) {}

    void bindDocument(const xml::Document& listDOM) override { categories_.setCategoriesDOMElement(listDOM); }
    void clearBoard() override { deletedTaskShown_ = false; }
    void showTitle(const xml::Node&) override {}
    bool addEntry() override { return true; }
    void setTaskDOMElement(const xml::Node&) override {}
    void setClass(const QString& classText) override {
        TaskClasses::classIndex(classText); // an empty class fails the build, as on the board
        deletedTaskShown_ = deletedTaskShown_ || classText == u"F";
    }
    void setCategory(const QString&) override {}
    void setDescription(const QString&) override {}
    void setAsNotChanged() override {}
    void setHiddenTasksMet(bool) override {}
    void showNoTasks() override {}

    bool deletedTaskShown() const { return deletedTaskShown_; }

private:
    CategoryTable& categories_;
    bool deletedTaskShown_ = false;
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
    if (parsed.format != u"text" && parsed.format != u"html" && parsed.format != u"ics") {
        return parsed.format.isEmpty() ? QStringLiteral("no format given")
                                       : QStringLiteral("unknown format ") + parsed.format;
    }
    if (parsed.output.isEmpty()) {
        return QStringLiteral("no output file given");
    }
    return {};
}

// Loads the list as Open List does, then lets the housekeeping remove the shown DELETE tasks.
// False when the load or the build reported a failure.
bool loadList(const QString& path, xml::Document& listDOM, const Clock& clock, CategoryTable& categories,
              MessageBoxService& messages) {
    if (!listDOM.load(path)) {
        messages.showError(QStringLiteral("XML-Read-Error: File ") + path + QStringLiteral(" not found"));
    }
    HeadlessBoard board(categories);
    try {
        walkBoardBuild(listDOM, clock, board);
        while (board.deletedTaskShown()) {
            Housekeeping::removeFirstDeletedTask(listDOM);
            walkBoardBuild(listDOM, clock, board);
        }
    } catch (const std::exception& error) {
        messages.showError(QStringLiteral("File-Format-Error: ") + xml::describeFailure(error));
        return false;
    }
    return true;
}

void exportTo(const Arguments& parsed, const xml::Document& listDOM, const CategoryTable& categories,
              const QString& target, const Clock& clock, MessageBoxService& messages) {
    if (parsed.format == u"text") {
        exportText(listDOM, categories, target, messages);
    } else if (parsed.format == u"html") {
        exportHTML(listDOM, categories, TaskClasses(), target, clock, messages);
    } else {
        exportICS(listDOM, categories, target, messages);
    }
}

// The writers write files; for standard output they write a scratch file that is then copied
// whole, so that a failed export prints nothing but its message. False when it failed.
bool exportToStandardOutput(const Arguments& parsed, const xml::Document& listDOM,
                            const CategoryTable& categories, const Clock& clock, StreamMessages& messages,
                            std::ostream& out) {
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        messages.showError(QStringLiteral("No scratch folder for the export: ") + scratch.errorString());
        return false;
    }
    const QString target = scratch.filePath(QStringLiteral("export"));
    exportTo(parsed, listDOM, categories, target, clock, messages);
    QFile written(target);
    if (messages.failed() || !written.open(QIODevice::ReadOnly)) {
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
    exportTo(parsed, listDOM, categories, parsed.output, clock, messages);
    return messages.failed() ? exitFailure : exitSuccess;
}

} // namespace vexo::ExportCommand
