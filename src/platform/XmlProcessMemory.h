#pragma once

namespace vexo::xml {

// For a process that reads a list, writes something from it and ends (vexotodo-export): from
// here on, libxml2 takes its memory from large regions by moving a pointer, and never gives
// any of it back; the system takes it all back at once when the process ends. A list's
// document is millions of small blocks that would otherwise be allocated one by one, and
// freed one by one at the end. Freed blocks are not reused, so a program that edits lists
// must not call it. Call it before anything else uses libxml2. Any thread may allocate.
// Under a sanitizer, and where the system has no mmap, it does nothing.
void keepXmlMemoryUntilExit();

} // namespace vexo::xml
