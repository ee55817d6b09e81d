#pragma once
// The channel for the core's low-level messages: failed reads and malformed
// texture containers. The GUI leaves them on standard output; the CLI moves
// them to standard error so that standard output carries only its data; tests
// capture them.

#include <functional>
#include <string_view>

namespace vm {

using DiagnosticSink = std::function<void(std::string_view text)>;

// Writes text exactly as given (callers include the line feed).
void WriteDiagnostic(std::string_view text);

// Replaces the sink; an empty function restores standard output. Returns the
// previous sink. Thread-safe with respect to WriteDiagnostic.
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

} // namespace vm
