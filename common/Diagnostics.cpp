/*
 * Passes each message to one process-wide sink under a mutex, or to standard output when none is
 * set, while the current entry is kept per thread.
 */
#include "common/Diagnostics.h"

#include <cstdio>
#include <mutex>

namespace vm {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

DiagnosticSink& CurrentSink()
{
    static DiagnosticSink sink;
    return sink;
}

thread_local int64_t tCurrentEntry = -1;

} // namespace

// Scopes nest: entry 7 opened inside entry 3 gives 3 again when it closes.
DiagnosticEntryScope::DiagnosticEntryScope(int64_t entryIndex)
    : previous_(tCurrentEntry)
{
    tCurrentEntry = entryIndex;
}

DiagnosticEntryScope::~DiagnosticEntryScope() { tCurrentEntry = previous_; }

int64_t CurrentDiagnosticEntry() { return tCurrentEntry; }

void WriteDiagnostic(std::string_view text)
{
    // Held while the sink runs, so a sink must not call WriteDiagnostic or SetDiagnosticSink
    // itself.
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (CurrentSink()) {
        CurrentSink()(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    DiagnosticSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

} // namespace vm
