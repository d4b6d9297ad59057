#pragma once

#include <QString>

namespace vexo {

class Clock;
class ProgramInfo;

namespace mdCompDateUpdate {

// The build stamp beside the executable; a build made from this folder compiles it in.
inline constexpr char stampFileName[] = "mdCompDateValue.h";

// Rewrites the build stamp file beside the executable with today's date and returns
// "Compilation date set to " and the date. A stamp that cannot be written is ignored.
QString updateCompilationDate(const ProgramInfo& program, const Clock& clock);

} // namespace mdCompDateUpdate

} // namespace vexo
