/*
 * Turns the command line into a start request: either a list to open, or an exit status once a
 * message has been printed. Bad input is tested first, so an unknown option beside --help gives
 * the usage error, and help in turn wins over version.
 */
#include "app/CommandLine.h"

#include "platform/ProgramInfo.h"

#include <QCommandLineParser>
#include <ostream>

namespace vexo::CommandLine {

namespace {

const char* const usage =
    "Usage: vexotodo [LIST]\n"
    "\n"
    "VexoTODO, a desktop to-do list organiser. Starts with LIST open, as Open List opens it,\n"
    "or with no list open.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Shows this help and exits.\n"
    "  -v, --version  Shows the version and exits.\n";

} // namespace

StartRequest parse(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({help, version});
    QString problem;
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
    } else if (parser.positionalArguments().size() > 1) {
        // The program's name is not counted: "vexotodo a.xml b.xml" has two positional arguments
        // and is refused.
        problem = QStringLiteral("more than one list given");
    }
    if (!problem.isEmpty()) {
        err << "vexotodo: " << problem.toStdString() << "\n\n" << usage;
        return {{}, exitUsage};
    }
    if (parser.isSet(help)) {
        out << usage;
        return {{}, exitSuccess};
    }
    if (parser.isSet(version)) {
        out << "vexotodo " << versionText().toStdString() << '\n';
        return {{}, exitSuccess};
    }
    // value(0) gives an empty string when no list was named, where at(0) would be out of range.
    return {parser.positionalArguments().value(0), std::nullopt};
}

} // namespace vexo::CommandLine
