#pragma once

namespace vexo::bench {

// A field of /proc/self/status in kB (VmRSS:, VmHWM:), or -1 when it cannot be read.
long statusKilobytes(const char* field);
// Starts the peak (VmHWM) again from the present size, as Linux allows; false where it cannot.
bool resetPeakMemory();

} // namespace vexo::bench
