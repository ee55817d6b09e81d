// diff: what changed between two archives, entry by entry.

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/DiffReport.h"
#include "common/Diagnostics.h"
#include "compare/ArchiveComparison.h"

#include <atomic>
#include <cstdio>

namespace vm::cli {
namespace {

// As diff(1): 1 means the archives differ, so trouble is 2.
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

// The read failures of the comparison name the archive they are about.
class ArchiveNamedDiagnostics {
public:
    // The sink captures this object by address, which is why the class cannot be copied. The sink
    // that was set before is kept in previous_ and put back by the destructor, so the archive
    // names last only for the scope of one comparison.
    ArchiveNamedDiagnostics()
    {
        previous_ = SetDiagnosticSink([this](std::string_view text) {
            std::string line = *archive_.load() + ": ";
            const int64_t entry = CurrentDiagnosticEntry();
            // A message that starts with "Entry " gets the path alone. While entry 7 is being
            // read, "bad header" becomes "a.dat: entry 7: bad header".
            if (entry >= 0 && text.substr(0, 6) != "Entry ")
                line += "entry " + std::to_string(entry) + ": ";
            line += text;
            // One call for the whole line, so a message from another thread cannot land between
            // the path and its text.
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        });
    }
    ~ArchiveNamedDiagnostics() { SetDiagnosticSink(std::move(previous_)); }
    ArchiveNamedDiagnostics(const ArchiveNamedDiagnostics&) = delete;
    ArchiveNamedDiagnostics& operator=(const ArchiveNamedDiagnostics&) = delete;

    // Stores the address and not a copy: the string must outlive its use by the sink. RunDiff
    // passes references into args, which is declared before the diagnostics and so destroyed after
    // them.
    void Reading(const std::string& path) { archive_.store(&path); }

private:
    // Gives archive_ a valid target until the first Reading, so the sink never loads a null
    // pointer.
    const std::string none_;
    std::atomic<const std::string*> archive_ {&none_};
    DiagnosticSink previous_;
};

} // namespace

int RunDiff(const std::vector<std::string>& raw)
{
    int exitCode = 0;
    auto args = ParseCommandArgs("diff", raw, {{"--jobs", ""}, {"--json", "", false}}, exitCode);
    if (!args)
        return exitCode;
    if (args->positional().size() != 2)
        return UsageError("diff", "expected OLD and NEW");
    const std::optional<unsigned> decoders = JobsOption("diff", *args, exitCode);
    if (!decoders)
        return exitCode;

    // Either archive that cannot be opened says why; an archive without
    // entries is compared like any other.
    const std::string& oldPath = args->positional()[0];
    const std::string& newPath = args->positional()[1];
    auto oldArchive = OpenArchivePath(oldPath, true);
    auto newArchive = OpenArchivePath(newPath, true);
    if (!oldArchive || !newArchive)
        return kExitTrouble;

    std::optional<ProgressBar> bar;
    ArchiveNamedDiagnostics diagnostics;
    ComparisonOptions options;
    options.decoders = *decoders;
    options.progress = [&](const ComparisonProgress& p) {
        // A call with done == 0 opens a pass: it switches the archive named in messages and makes
        // a new bar. Update below relies on it, because bar holds nothing before the first such
        // call.
        if (p.done == 0) {
            const bool newPass = p.phase == ComparisonPhase::NewArchive;
            diagnostics.Reading(newPass ? newPath : oldPath);
            bar.reset();
            bar.emplace(newPass ? "Reading new" : "Reading old", p.total);
        }
        bar->Update(p.done);
    };
    ArchiveComparison comparison(*oldArchive, *newArchive, std::move(options));
    comparison.Run();
    bar.reset();

    const ComparisonResult& result = comparison.result();
    if (args->Has("--json"))
        PrintDiffJson(oldPath, newPath, result);
    else
        PrintDiffText(result);
    const ComparisonSummary& summary = result.summary();
    // Tested after the full report is out, and before the difference: 3 changed entries and 1
    // unreadable give 2, not 1.
    if (summary.unreadable > 0)
        return kExitTrouble;
    return summary.Identical() ? kExitOk : kExitDifferent;
}

} // namespace vm::cli
