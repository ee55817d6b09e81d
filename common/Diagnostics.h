#pragma once
// The channel for the core's low-level messages: failed reads and malformed
// texture containers. The GUI leaves them on standard output; the CLI moves
// them to standard error so that standard output carries only its data; tests
// capture them.

#include <cstdint>
#include <functional>
#include <string_view>

namespace vm {

using DiagnosticSink = std::function<void(std::string_view text)>;

// Writes text exactly as given (callers include the line feed).
void WriteDiagnostic(std::string_view text);

// Replaces the sink; an empty function restores standard output. Returns the
// previous sink. Thread-safe with respect to WriteDiagnostic.
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

// The archive entry the calling thread is reading while the scope lives, so
// that a sink can name it in its messages; -1 outside any scope.
class DiagnosticEntryScope {
public:
    explicit DiagnosticEntryScope(int64_t entryIndex);
    ~DiagnosticEntryScope();
    DiagnosticEntryScope(const DiagnosticEntryScope&) = delete;
    DiagnosticEntryScope& operator=(const DiagnosticEntryScope&) = delete;

private:
    int64_t previous_;
};

int64_t CurrentDiagnosticEntry();

} // namespace vm
