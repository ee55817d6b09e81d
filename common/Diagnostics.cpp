/*
 * Sends each message to the calling thread's capture if there is one, else to the shared sink,
 * else to standard output. The entry number and the capture are per thread, and their scopes
 * restore the previous value on destruction, so they nest and must end in reverse order on the
 * thread that opened them.
 */
#include "common/Diagnostics.h"

#include <cstdio>
#include <mutex>
#include <utility>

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
thread_local DiagnosticCapture* tCapture = nullptr;

} // namespace

DiagnosticEntryScope::DiagnosticEntryScope(int64_t entryIndex)
    : previous_(tCurrentEntry)
{
    tCurrentEntry = entryIndex;
}

DiagnosticEntryScope::~DiagnosticEntryScope() { tCurrentEntry = previous_; }

int64_t CurrentDiagnosticEntry() { return tCurrentEntry; }

DiagnosticCapture::DiagnosticCapture()
    : previous_(tCapture)
{
    tCapture = this;
}

DiagnosticCapture::~DiagnosticCapture() { tCapture = previous_; }

std::vector<std::string> DiagnosticCapture::Take() { return std::exchange(texts_, {}); }

void WriteDiagnostic(std::string_view text)
{
    // Needs no lock, as the capture pointer belongs to this thread.
    if (tCapture) {
        tCapture->Keep(text);
        return;
    }
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (CurrentSink()) {
        // Runs with the mutex held, so a sink must not write diagnostics or replace the sink
        // itself: that would lock the mutex twice.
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
