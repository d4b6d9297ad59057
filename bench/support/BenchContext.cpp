/*
 * Sets up a main window's surroundings without a user: the executable's folder, the settings and
 * the recovery state all lie in benchFolder(), apart from any real ones.
 */
#include "support/BenchContext.h"

#include "support/ListGenerator.h"

#include <QDir>
#include <QFile>

namespace vexo::bench {

MessageAnswer SilentMessages::show(const MessageBoxRequest& request) {
    return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

QString BenchProgramInfo::applicationDir() const {
    return benchFolder();
}

BenchContext::BenchContext()
    : settings(QDir(benchFolder()).filePath(QStringLiteral("settings.ini"))),
      recovery(QDir(benchFolder()).filePath(QStringLiteral("state"))) {
    QFile descriptions(program.pathBesideExecutable(QStringLiteral("classes.dat")));
    if (descriptions.open(QIODevice::WriteOnly)) {
        // Six lines, as many as the class letters A to F in generated lists.
        descriptions.write("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
    }
}

} // namespace vexo::bench
