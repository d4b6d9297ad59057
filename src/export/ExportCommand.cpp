/*
 * Turns a command line into one export and an exit status. run() has parse() check the arguments,
 * then loadList() fills the document, the category table and the derived identifiers, and these
 * travel together as a LoadedList to one of three outputs: a calendar collection, standard output
 * or a file. The format name is looked up again at each step, without a null check, because
 * parse() has already refused unknown names. Exceptions are caught with failureOf() where a stage
 * ends and become messages on the error stream, so run() only turns booleans into exit statuses.
 */
#include "export/ExportCommand.h"

#include "document/BoardBuildWalk.h"
#include "document/TaskListDocument.h"
#include "export/CalDavPublisher.h"
#include "export/ExportFormats.h"
#include "export/IcalExport.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "model/HeadlessBoard.h"
#include "model/Housekeeping.h"
#include "model/TaskClasses.h"
#include "platform/Error.h"
#include "platform/FileIdentity.h"
#include "platform/ProgramInfo.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <ostream>
#include <vector>

namespace vexo::ExportCommand {

namespace {

// Goes to standard output for --help and, behind the problem, to the error stream for bad
// arguments. The default of 3600 is spelled out here, so it has to change together with
// defaultDeadlineSeconds.
const char* const usage =
    "Usage: vexotodo-export LIST.xml --format text|html|ics|ical --output FILE|URL [--netrc FILE]\n"
    "                       [--timeout SECONDS]\n"
    "       vexotodo-export --help | --version\n"
    "\n"
    "Writes the visible tasks of a VexoTODO task list as a plain-text file, an HTML page or an\n"
    "iCalendar file. The list file is only read: an output file that is the list file itself is\n"
    "refused. --output - writes to standard output.\n"
    "\n"
    "  text, html, ics  byte for byte as the program's Export dialog writes them; ics is the\n"
    "                   dialog's \"Mozilla Calendar File\", for programs that read that form\n"
    "  ical             a standard iCalendar file (RFC 5545, UTF-8) that every calendar program\n"
    "                   and library reads; each task keeps its UID from one export to the next\n"
    "\n"
    "With --format ical, an https:// (or http://) URL of a CalDAV calendar collection as the\n"
    "output publishes the visible tasks there, one calendar object per task: new and changed\n"
    "tasks are sent, objects of tasks gone or hidden are deleted, other objects are left alone.\n"
    "The user name and password come from ~/.netrc (--netrc FILE for another file), never from\n"
    "the command line, and go only to the scheme, host and port of the URL given: a redirect to\n"
    "another server, or from https to http, stops the publication. HTTPS certificates are\n"
    "verified. --timeout gives up a publication that takes longer than SECONDS (default 3600).\n"
    "\n"
    "Exit status: 0 on success, 1 when the list cannot be read or the export fails, 2 for bad\n"
    "arguments.\n";

// Filled by parse(). When help or version is set, the other fields keep their defaults and are
// unchecked, so those two have to be looked at first.
struct Arguments {
    QString list;
    QString format;
    QString output;
    QString netrc;
    int timeoutSeconds = defaultDeadlineSeconds;
    bool help = false;
    bool version = false;
};

// An output that names a CalDAV collection rather than a file.
bool isCollectionUrl(const QString& output) {
    return output.startsWith(u"https://", Qt::CaseInsensitive) ||
           output.startsWith(u"http://", Qt::CaseInsensitive);
}

// Reads the arguments; an empty message means they are good.
QString parse(const QStringList& arguments, Arguments& parsed) {
    QCommandLineParser parser;
    // The option descriptions stay empty because the usage text above is printed instead of the
    // parser's own help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption netrc(QStringLiteral("netrc"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    parser.addOptions({help, version, format, output, netrc, timeout});
    // The parser takes the first element for the program name and skips it; without the one put in
    // front, the first real argument would be lost. parse() reports a bad option by returning
    // false, where process() would end the program.
    if (!parser.parse(QStringList{QStringLiteral("vexotodo-export")} + arguments)) {
        return parser.errorText();
    }
    parsed.help = parser.isSet(help);
    parsed.version = parser.isSet(version);
    // Leaving before the checks below lets --help and --version work without a list, a format or
    // an output.
    if (parsed.help || parsed.version) {
        return {};
    }
    const QStringList lists = parser.positionalArguments();
    if (lists.size() > 1) {
        return QStringLiteral("more than one list file given");
    }
    // With no positional argument value(0) gives an empty string, which is refused further down.
    parsed.list = lists.value(0);
    parsed.format = parser.value(format);
    parsed.output = parser.value(output);
    parsed.netrc =
        parser.isSet(netrc) ? parser.value(netrc) : QDir::home().filePath(QStringLiteral(".netrc"));
    if (parser.isSet(timeout)) {
        bool number = false;
        // toInt() clears number for text such as "10s" and for values too large for an int. The
        // upper bound is 7 * 24 * 3600 = 604800, so 604800 is accepted and 604801 refused.
        parsed.timeoutSeconds = parser.value(timeout).toInt(&number);
        if (!number || parsed.timeoutSeconds <= 0 || parsed.timeoutSeconds > maxDeadlineSeconds) {
            return QStringLiteral("--timeout needs a number of seconds from 1 to %1").arg(maxDeadlineSeconds);
        }
    }
    if (parsed.list.isEmpty()) {
        return QStringLiteral("no list file given");
    }
    // Once past this test the name is known to have a format, which run(), exportTo() and
    // publish() rely on when they dereference the look-up.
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
    if (isCollectionUrl(parsed.output)) {
        // publish() builds the calendar objects itself and takes only the error prefix from the
        // format, so another format's writer would be passed over without a word.
        if (parsed.format != u"ical") {
            return QStringLiteral("publishing to a server needs --format ical");
        }
        const QUrl url(parsed.output);
        // The host is also the key for the look-up in the netrc file, so a URL without one is of
        // no use.
        if (!url.isValid() || url.host().isEmpty()) {
            return QStringLiteral("not a usable URL: ") + parsed.output;
        }
        // The message leaves the URL out, so that the password in it does not end up on the error
        // stream.
        if (!url.userInfo().isEmpty()) {
            return QStringLiteral("the URL holds a user name or password: put them into ~/.netrc instead");
        }
    }
    return {};
}

} // namespace

ListRead loadList(const QString& path, xml::Document& listDOM, const Clock& clock, CategoryTable& categories,
                  Identities identities, TaskIdentity::SetAside* setAside) {
    ListRead read;
    // A failed load is only a message here: the walk below still runs on what the document holds,
    // and ok turns false only if that walk or the housekeeping throws. The caller can therefore
    // get messages together with a usable list.
    if (!listDOM.load(path)) {
        read.messages.append(loadFailureText(path, listDOM));
    }
    HeadlessBoard board(categories, identities);
    const std::optional<QString> failure = failureOf([&] {
        walkBoardBuild(listDOM, clock, board);
        // The removal is a second step over the document, needed only when the walk has shown a
        // deleted task. It uses the same board, so it has to come after the walk.
        if (board.deletedTaskShown()) {
            Housekeeping::removeDeletedTasksInOnePass(listDOM, BoardLayout::maxEntries, board);
        }
        // Taken last, once the walk and the removal are through; if either throws, the caller's
        // object is left as it was.
        if (setAside != nullptr) {
            *setAside = board.takeSetAside();
        }
    });
    if (failure) {
        read.ok = false;
        read.messages.append(QStringLiteral("File-Format-Error: ") + *failure);
    }
    return read;
}

void printError(std::ostream& err, const QString& message) {
    // toStdString() gives UTF-8, whatever the locale.
    err << "Error: " << message.toStdString() << '\n';
}

namespace {

void printErrors(std::ostream& err, const QStringList& messages) {
    for (const QString& message : messages) {
        printError(err, message);
    }
}

// What the load knows besides the document.
struct LoadedList {
    // References only: the objects belong to run() and have to outlive this.
    const xml::Document& listDOM;
    const CategoryTable& categories;
    const TaskIdentity::SetAside& identities;
};

// Runs the format's writer and prints its messages. False when the export failed.
bool exportTo(const Arguments& parsed, const LoadedList& list, const QString& target, const Clock& clock,
              std::ostream& err) {
    const TaskClasses classes;
    const ExportFormat& format = *findExportFormat(parsed.format);
    const ExportResult result =
        format.write(list.listDOM, target, {list.categories, classes, clock, &list.identities});
    // Printed for a successful export too, since its result can carry notices.
    printErrors(err, exportMessages(format, result));
    return result.ok;
}

// The writers write files; for standard output they write a scratch file that is then copied
// once it is complete, so that a failed export prints nothing but its message, a piece at a
// time, so that a large export is never held whole. False when it failed.
bool exportToStandardOutput(const Arguments& parsed, const LoadedList& list, const Clock& clock,
                            std::ostream& out, std::ostream& err) {
    // The folder and the file in it are removed when this goes out of scope, on each return path.
    // It is declared before the QFile below, so the file is closed before its folder goes.
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        printError(err, QStringLiteral("No scratch folder for the export: ") + scratch.errorString());
        return false;
    }
    const QString target = scratch.filePath(QStringLiteral("export"));
    const bool exported = exportTo(parsed, list, target, clock, err);
    // exportTo() has already printed the reason.
    if (!exported) {
        return false;
    }
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly)) {
        printError(err, QStringLiteral("The export cannot be read back from its scratch file: ") +
                            written.errorString());
        return false;
    }
    // Pieces of 1 MiB: a file of 2.5 MiB goes out as two full pieces and one of half the size.
    std::vector<char> piece(std::size_t{1} << 20);
    for (qint64 size = 0; (size = written.read(piece.data(), static_cast<qint64>(piece.size()))) > 0;) {
        out.write(piece.data(), size);
    }
    // Without the flush, a full disk or a closed pipe could show up only after the test below. A
    // failed write leaves its mark on the stream, so one test covers the whole loop.
    out.flush();
    if (!out.good()) {
        printError(err, QStringLiteral("The export cannot be written to standard output."));
        return false;
    }
    return true;
}

// Publishes the visible tasks to the collection; the list file is only read. False when it
// failed, which the message tells.
bool publish(const Arguments& parsed, const LoadedList& list, const Clock& clock, std::ostream& out,
             std::ostream& err) {
    const QUrl collection(parsed.output);
    std::vector<ical::Todo> todos;
    // The tasks are gathered before a client exists, so a failure here, reported with the format's
    // own prefix, has sent nothing to the server.
    if (const std::optional<QString> failure = failureOf(
            [&] { todos = ical::visibleTodos(list.listDOM, list.categories, clock, &list.identities); })) {
        printError(err, findExportFormat(parsed.format)->errorPrefix.toString() + *failure);
        return false;
    }
    // Covers reading the netrc file as well as the exchange with the server. The summary is
    // printed only after publish() returns, so a failure leaves standard output empty.
    const std::optional<QString> failure = failureOf([&] {
        DavClient client(collection, netrcCredentials(parsed.netrc, collection.host()), parsed.netrc,
                         publishConflictMessage, parsed.timeoutSeconds);
        const PublishSummary summary = CalDavPublisher(client).publish(todos);
        out << "Published to " << collection.toDisplayString().toStdString() << ": " << summary.created
            << " new, " << summary.updated << " changed, " << summary.unchanged << " unchanged, "
            << summary.deleted << " deleted\n";
    });
    if (failure) {
        printError(err, QStringLiteral("Publish-Error: ") + *failure);
    }
    return !failure;
}

} // namespace

int run(const QStringList& arguments, const Clock& clock, std::ostream& out, std::ostream& err,
        ListMemory listMemory) {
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

    CategoryTable categories;
    xml::Document listDOM;
    // The static is initialised once per process, so only the first call that asks for this keeps
    // its document.
    if (listMemory == ListMemory::LeaveToProcessExit) {
        // A second handle that is never released; held by a static, it is not a leak.
        static const xml::Document* const keptToExit = new xml::Document(listDOM);
        (void)keptToExit;
    }
    // The list file is never written: derived identifiers are set aside, not added to the list.
    const Identities identities =
        findExportFormat(parsed.format)->namesTasks ? Identities::SetAside : Identities::Skip;
    // Has to live until the export is done, as LoadedList refers to it.
    TaskIdentity::SetAside derived;
    const ListRead read = loadList(parsed.list, listDOM, clock, categories, identities, &derived);
    // Printed before ok is tested: a list that loaded with complaints is still exported, and its
    // messages must not be lost.
    printErrors(err, read.messages);
    if (!read.ok) {
        return exitFailure;
    }
    const LoadedList list{listDOM, categories, derived};
    // The URL is tested first because the last case takes whatever is left as a file path.
    if (isCollectionUrl(parsed.output)) {
        return publish(parsed, list, clock, out, err) ? exitSuccess : exitFailure;
    }
    if (parsed.output == u"-") {
        return exportToStandardOutput(parsed, list, clock, out, err) ? exitSuccess : exitFailure;
    }
    return exportTo(parsed, list, parsed.output, clock, err) ? exitSuccess : exitFailure;
}

} // namespace vexo::ExportCommand
