#pragma once

#include <QString>

namespace vexo {

class Clock;
class ProgramInfo;

namespace mdCompDateUpdate {

// Rewrites the build stamp file beside the executable with today's date and returns
// "Compilation date set to " and the date. A stamp that cannot be written is ignored.
QString updateCompilationDate(const ProgramInfo& program, const Clock& clock);

} // namespace mdCompDateUpdate

} // namespace vexo
