/*
 * Turns the arguments into one or more syncs of a task list with a calendar collection, and
 * reports on them as text and an exit status. The arguments name one pair, or send the run through
 * a configuration file whose usable lines each become a copy of them with its own list and URL.
 * Each pair gets a fresh category table, document, state, client and engine. The engine sets the
 * order of work: it calls back to have the list read, and again when the list must be written. A
 * failure within a pair is printed and becomes a false result, so later pairs still get their
 * turn.
 */
#include "sync/SyncCommand.h"

#include "document/BoardBuildWalk.h"
#include "document/TaskIdentity.h"
#include "export/DavClient.h"
#include "export/ExportCommand.h"
#include "export/Netrc.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "model/HeadlessBoard.h"
#include "model/Housekeeping.h"
#include "model/ListFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/ProgramInfo.h"
#include "sync/SyncEngine.h"
#include "sync/SyncState.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ostream>

namespace vexo::SyncCommand {

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char* const usage =
    "Usage: vexotodo-sync LIST.xml URL [--netrc FILE] [--dry-run] [--timeout SECONDS]\n"
    "       vexotodo-sync --all [--netrc FILE] [--dry-run] [--timeout SECONDS]\n"
    "       vexotodo-sync --help | --version\n"
    "\n"
    "Syncs every task of a VexoTODO task list, hidden ones included, both ways with one CalDAV\n"
    "calendar collection (an https:// or http:// URL): what changed on one side since the last\n"
    "sync goes to the other, tasks new or deleted on one side are made or deleted on the other,\n"
    "and a task changed on both sides is kept twice, the server's version right after the\n"
    "list's. Objects are updated by changing only what the list holds (text, class, category),\n"
    "so that due dates, alarms and the like set on the phone stay. The first sync stores the\n"
    "tasks' identifiers in the list. The state of the last sync is kept under\n"
    "$XDG_STATE_HOME/vexotodo/sync/.\n"
    "\n"
    "  --netrc FILE      the user name and password for the server (default ~/.netrc, which\n"
    "                    must be readable by you alone); sent only to the URL's scheme, host\n"
    "                    and port\n"
    "  --all             sync every list named in ~/.config/vexotodo/sync.conf\n"
    "                    ($XDG_CONFIG_HOME), one \"LIST URL\" a line, # for comments; what\n"
    "                    the systemd user timer vexotodo-sync.timer runs every five minutes\n"
    "  --dry-run         print what would change on each side, and change nothing\n"
    "  --timeout SECONDS give up after this long (default 3600)\n"
    "\n"
    "Exit status: 0 on success, 1 when the sync fails, 2 for bad arguments.\n";

// Handed to DavClient with %1 still open. The promise that nothing was overwritten rests on
// SyncEngine, which sends its writes with If-Match or If-None-Match, so that the server refuses
// one whose object has changed since it was listed.
const QString conflictMessage =
    QStringLiteral("%1 was changed on the server while syncing: nothing was overwritten; sync again.");

// Filled by parse. With --all, list and collection stay empty here, and syncAll sets them in a
// copy for each line. With --help or --version the other fields keep their defaults and mean
// nothing.
struct Arguments {
    QString list;
    QUrl collection;
    QString netrc;
    int timeoutSeconds = defaultDeadlineSeconds;
    bool dryRun = false;
    bool all = false;
    bool help = false;
    bool version = false;
};

// Why the text is no collection URL to sync with; empty when it is one.
QString collectionUrlProblem(const QString& text) {
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    // A host is required as well as a scheme, because syncOne looks the credentials up by host.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        return QStringLiteral("not a usable https:// or http:// URL: ") + text;
    }
    // Credentials come from the netrc file. This message leaves the URL out, since it would print
    // the password again.
    if (!url.userInfo().isEmpty()) {
        return QStringLiteral("the URL holds a user name or password: put them into ~/.netrc instead");
    }
    return {};
}

// Returns an empty string when the arguments can be used, otherwise the problem to print. After a
// problem, parsed may be only partly filled and must not be used.
QString parse(const QStringList& arguments, Arguments& parsed) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption netrc(QStringLiteral("netrc"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QString());
    const QCommandLineOption all(QStringLiteral("all"), QString());
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    parser.addOptions({help, version, netrc, dryRun, all, timeout});
    // QCommandLineParser takes the first entry for the program's name, so one is put in front;
    // otherwise the first real argument would be swallowed. parse(), unlike process(), leaves
    // errors to the caller instead of ending the program.
    if (!parser.parse(QStringList{QStringLiteral("vexotodo-sync")} + arguments)) {
        return parser.errorText();
    }
    parsed.help = parser.isSet(help);
    parsed.version = parser.isSet(version);
    // Returns before the checks on list and URL, so that --help alone is no usage error.
    if (parsed.help || parsed.version) {
        return {};
    }
    const QStringList positional = parser.positionalArguments();
    parsed.all = parser.isSet(all);
    parsed.dryRun = parser.isSet(dryRun);
    parsed.netrc =
        parser.isSet(netrc) ? parser.value(netrc) : QDir::home().filePath(QStringLiteral(".netrc"));
    // One comparison catches both mistakes: --all together with positional arguments (true,
    // false), and neither of the two (false, true). The equal cases go on.
    if (parsed.all != positional.isEmpty()) {
        return parsed.all ? QStringLiteral("--all takes no list or URL")
                          : QStringLiteral("a list file and a collection URL are needed");
    }
    if (!parsed.all) {
        if (positional.size() != 2) {
            return QStringLiteral("a list file and a collection URL are needed");
        }
        parsed.list = positional.at(0);
        const QString urlProblem = collectionUrlProblem(positional.at(1));
        if (!urlProblem.isEmpty()) {
            return urlProblem;
        }
        parsed.collection = QUrl(positional.at(1));
    }
    // Text that is no whole number, such as "1.5", leaves number false, and 0 or a negative value
    // falls out of the range. Without the option the default stays.
    if (parser.isSet(timeout)) {
        bool number = false;
        parsed.timeoutSeconds = parser.value(timeout).toInt(&number);
        if (!number || parsed.timeoutSeconds <= 0 || parsed.timeoutSeconds > maxDeadlineSeconds) {
            return QStringLiteral("--timeout needs a number of seconds from 1 to %1").arg(maxDeadlineSeconds);
        }
    }
    return {};
}

// For failures of the sync itself. Messages from readList carry their own prefix and are printed
// without this one.
const QString syncErrorPrefix = QStringLiteral("Sync-Error: ");

// Reads the list as the program opens it (stamps added, the shown DELETE tasks removed), every
// task with its identifier. The program's message when that failed, with its prefix.
std::optional<QString> readList(ListFile& file, xml::Document& listDOM, const Clock& clock,
                                CategoryTable& categories) {
    // Reading and walking are tried separately, because each has its own prefix: one for a file
    // that cannot be read, the other for contents that do not fit the format.
    if (const std::optional<QString> failure = failureOf([&] { listDOM = file.read(); })) {
        return QStringLiteral("XML-Read-Error: ") + *failure;
    }
    HeadlessBoard board(categories, TaskIdentity::Handling::Skip);
    if (const std::optional<QString> failure = failureOf([&] {
            walkBoardBuild(listDOM, clock, board);
            if (board.deletedTaskShown()) {
                Housekeeping::removeDeletedTasksInOnePass(listDOM, BoardLayout::maxEntries, board);
            }
        })) {
        return QStringLiteral("File-Format-Error: ") + *failure;
    }
    // Reached only when reading, walk and removal all succeeded, so stamps of a half-processed
    // document are never taken over.
    file.takeBoardStamps(listDOM);
    return std::nullopt;
}

// Syncs one pair and prints its outcome. True only when nothing failed and the list could be read.
// The two cases are kept apart because a list that cannot be read prints its message inside the
// callback, while other failures are printed at the end.
bool syncOne(const Arguments& parsed, const Clock& clock, std::ostream& out, std::ostream& err) {
    CategoryTable categories;
    xml::Document listDOM;
    ListFile file(parsed.list);
    SyncState state;
    // A list that cannot be read has had its message already.
    struct ListNotRead {};
    bool listRead = true;
    const std::optional<QString> failure = failureOf([&] {
        // Called by the engine while its first requests are under way. The exception passes
        // through engine.run, which holds it until those requests are done and then throws it
        // again.
        const auto readTheList = [&] {
            if (const std::optional<QString> notRead = readList(file, listDOM, clock, categories)) {
                ExportCommand::printError(err, *notRead);
                throw ListNotRead();
            }
            // The engine was given a reference to this state and looks at it only after the
            // callback has run, so the state can be loaded this late. It belongs to the pair of
            // list and collection, not to the list alone.
            state = SyncState::load(parsed.list, parsed.collection);
        };
        // Made before the list is read, so a problem with the credentials ends the sync before the
        // list is touched.
        DavClient client(parsed.collection, netrcCredentials(parsed.netrc, parsed.collection.host()),
                         parsed.netrc, conflictMessage, parsed.timeoutSeconds);
        // Through the merge-and-check save: a window that saved the list meanwhile keeps its work,
        // merged in before the write, and sees the sync's at its next save.
        const auto writeList = [&] {
            // Both bad outcomes must throw: the engine saves the state and writes to the server
            // only after this returns, so an exception here keeps the state from recording changes
            // the list file never got.
            const SaveOutcome saved = file.save(listDOM);
            if (saved.redirected) {
                throw FileError(
                    QStringLiteral("The list %1 now leads to another file; nothing was written to it.")
                        .arg(parsed.list));
            }
            if (!saved.saved) {
                throw FileError(saved.failure);
            }
        };
        // The clock is read once, so the stamps the engine writes in one run share the same
        // moment.
        SyncEngine engine(client, listDOM, categories, state, readTheList, writeList,
                          QDateTime(clock.currentDate(), clock.currentTime()));
        SyncSummary summary;
        try {
            // ListNotRead is caught here, inside failureOf, so that it does not become a second
            // message. The return also skips the summary, as there is none.
            summary = engine.run(parsed.dryRun);
        } catch (const ListNotRead&) {
            listRead = false;
            return;
        }
        // In a dry run the conflicts are among the changes already, because the engine adds each
        // one to both lists. A real run prints the conflicts alone, followed by the counts.
        if (parsed.dryRun) {
            for (const QString& change : summary.changes) {
                out << change.toStdString() << '\n';
            }
        } else {
            for (const QString& conflict : summary.conflicts) {
                out << "Conflict: " << conflict.toStdString() << '\n';
            }
        }
        // One conflict shows up in several counts. If it is all that happened, the line reads:
        // list 1 new, 0 changed, 0 removed; server 1 new, 1 changed, 0 deleted; 1 conflicts.
        out << (parsed.dryRun ? "Would sync " : "Synced ") << parsed.list.toStdString() << " with "
            << parsed.collection.toDisplayString().toStdString() << ": list " << summary.listNew << " new, "
            << summary.listChanged << " changed, " << summary.listRemoved << " removed; server "
            << summary.serverNew << " new, " << summary.serverChanged << " changed, " << summary.serverDeleted
            << " deleted; " << summary.conflicts.size() << " conflicts\n";
    });
    if (failure) {
        ExportCommand::printError(err, syncErrorPrefix + *failure);
    }
    return !failure && listRead;
}

// The pairs of the configuration file, one "LIST URL" a line (the URL the last word, so that a
// list's path may hold blanks; "~/" is the home folder). False when any sync failed.
bool syncAll(const Arguments& parsed, const Clock& clock, std::ostream& out, std::ostream& err) {
    // A relative XDG_CONFIG_HOME is ignored like an empty one, as the XDG base directory
    // specification asks.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::home().filePath(QStringLiteral(".config"));
    }
    const QString path = QDir(base).filePath(QStringLiteral("vexotodo/sync.conf"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ExportCommand::printError(
            err, syncErrorPrefix + QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    // A file with nothing but blank lines and comments therefore counts as success.
    bool allSynced = true;
    int lineNumber = 0;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Counted before blank lines and comments are skipped, so that the number in a message is
        // the one an editor shows.
        ++lineNumber;
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype blank = line.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
        // The copy keeps the netrc file, the dry run and the timeout of the command line for each
        // pair.
        Arguments one = parsed;
        one.list = blank < 0 ? QString() : line.left(blank).trimmed();
        if (one.list.startsWith(QStringLiteral("~/"))) {
            one.list = QDir::home().filePath(one.list.mid(2));
        }
        const QString url = line.mid(blank + 1);
        const QString problem = one.list.isEmpty()
                                    ? QStringLiteral("a list file and a collection URL are needed")
                                    : collectionUrlProblem(url);
        if (!problem.isEmpty()) {
            ExportCommand::printError(
                err, syncErrorPrefix +
                         QStringLiteral("%1 line %2: %3").arg(path, QString::number(lineNumber), problem));
            allSynced = false;
            continue;
        }
        one.collection = QUrl(url);
        // syncOne stands on the left of && on purpose: the other way round, one failed pair would
        // keep the later ones from being synced.
        allSynced = syncOne(one, clock, out, err) && allSynced;
    }
    return allSynced;
}

} // namespace

// Bad arguments print the usage to err and give 2, while --help prints it to out and gives 0. When
// --help and --version are both given, help wins.
int run(const QStringList& arguments, const Clock& clock, std::ostream& out, std::ostream& err) {
    Arguments parsed;
    const QString problem = parse(arguments, parsed);
    if (!problem.isEmpty()) {
        err << "vexotodo-sync: " << problem.toStdString() << "\n\n" << usage;
        return exitUsage;
    }
    if (parsed.help) {
        out << usage;
        return exitSuccess;
    }
    if (parsed.version) {
        out << "vexotodo-sync " << versionText().toStdString() << '\n';
        return exitSuccess;
    }

    if (!parsed.all) {
        return syncOne(parsed, clock, out, err) ? exitSuccess : exitFailure;
    }
    return syncAll(parsed, clock, out, err) ? exitSuccess : exitFailure;
}

} // namespace vexo::SyncCommand
