#pragma once
// Names the calling thread where the system keeps thread names (Linux, and
// Windows 10 and later), so that top, perf and debuggers tell the program's
// threads apart.

namespace vm {

// At most 15 characters are kept.
void NameThisThread(const char* name);

} // namespace vm
