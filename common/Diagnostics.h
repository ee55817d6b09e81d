#pragma once
// The channel for the core's low-level messages: failed reads and malformed
// texture containers. The GUI leaves them on standard output; the CLI moves
// them to standard error so that standard output carries only its data; tests
// capture them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// While alive, keeps what the calling thread writes to the channel instead
// of passing it on, so that work done on several threads at once can be
// told in a fixed order afterwards: each kept text is written again with
// WriteDiagnostic, in the scope of the same entry.
class DiagnosticCapture {
public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    // The texts written so far, one per call of WriteDiagnostic.
    std::vector<std::string> Take();
    void Keep(std::string_view text) { texts_.emplace_back(text); }

private:
    std::vector<std::string> texts_;
    DiagnosticCapture* previous_;
};

} // namespace vm
