#pragma once
// Names the calling thread where the system keeps thread names (Linux), so
// that top, perf and debuggers tell the program's threads apart.

namespace vm {

// At most 15 characters are kept.
void NameThisThread(const char* name);

} // namespace vm
