/*
 * Builds the compilation date message from the clock's current date in its short form.
 */
#include "about/mdCompDateUpdate.h"

#include "platform/Clock.h"

namespace vexo::mdCompDateUpdate {

QString updateCompilationDate(const ProgramInfo&, const Clock& clock) {
    return QStringLiteral("Compilation date set to ") + clock.shortDate(clock.currentDate());
}

} // namespace vexo::mdCompDateUpdate
