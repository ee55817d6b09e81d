/*
 * Runs the registered Google Benchmark cases, printing the usual console output while keeping one
 * figure per benchmark name, then turns those figures into a comparison table and a scaling table.
 * The figures pass through the reporter's map, which ReportRuns fills during the run and
 * RunAndReport reads once the run has ended. ReportMeanOf has to be called before the results it
 * concerns arrive, since mean or median is chosen as each one comes in.
 */
#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ranges>
#include <string>
#include <vector>

namespace vm::bench {
namespace {

// A zero field means the benchmark gave no such figure; Describe and the ratio choice both test
// for this.
struct Figure {
    double seconds = 0; // per iteration
    double bytesPerSecond = 0;
    double itemsPerSecond = 0;
    double peakBytes = 0; // a memory figure: the rise of the peak resident size
    double fileBytes = 0; // the size of what a benchmark wrote
};

std::vector<std::string>& MeanPrefixes()
{
    // Built on first call, so a static initialiser in another source file can add a prefix
    // whatever the initialisation order.
    static std::vector<std::string> prefixes;
    return prefixes;
}

bool ReportsMean(const std::string& name)
{
    return std::any_of(MeanPrefixes().begin(), MeanPrefixes().end(),
        [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            // With repetitions keep the median (or the mean); without, the
            // single run.
            std::string name = run.run_name.str();
            // Repetitions bring several aggregates under one run name, so all but the chosen one
            // are dropped here.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != (ReportsMean(name) ? "mean" : "median"))
                continue;
            Figure f;
            // The adjusted time is in the run's own unit and the multiplier is units per second: 5
            // ms becomes 5 / 1000 = 0.005 s.
            f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end())
                f.bytesPerSecond = it->second;
            if (auto it = run.counters.find("items_per_second"); it != run.counters.end())
                f.itemsPerSecond = it->second;
            if (auto it = run.counters.find("peak_bytes"); it != run.counters.end())
                f.peakBytes = it->second;
            if (auto it = run.counters.find("file_bytes"); it != run.counters.end())
                f.fileBytes = it->second;
            // An aggregate replaces whatever is stored, while a single run only fills an empty
            // place, so the median or mean wins over the repetitions it was taken from.
            if (run.run_type == Run::RT_Aggregate || figures.count(name) == 0)
                figures[name] = f;
        }
    }
    std::map<std::string, Figure> figures;
};

std::string Describe(const Figure& f)
{
    char text[64];
    // The first kind of figure present wins, in the same order as the ratio in RunAndReport, with
    // time as the fallback. For example, 2,500,000 items per second print as "2.50 M/s" and 40,000
    // as "40.00 k/s".
    if (f.peakBytes > 0)
        std::snprintf(text, sizeof text, "%.0f MB", f.peakBytes / 1e6);
    else if (f.bytesPerSecond > 0)
        std::snprintf(text, sizeof text, "%.1f MB/s", f.bytesPerSecond / 1e6);
    else if (f.itemsPerSecond >= 1e6)
        std::snprintf(text, sizeof text, "%.2f M/s", f.itemsPerSecond / 1e6);
    else if (f.itemsPerSecond > 0)
        std::snprintf(text, sizeof text, "%.2f k/s", f.itemsPerSecond / 1e3);
    else if (f.fileBytes > 0)
        std::snprintf(text, sizeof text, "%.3f MB", f.fileBytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.3f ms", f.seconds * 1e3);
    return text;
}

// "Scaling/<operation>/<entries>": nanoseconds per entry at each size, and
// the largest over the smallest of them.
void PrintScalingTable(const std::map<std::string, Figure>& figures)
{
    std::map<std::string, std::map<uint64_t, double>> perEntry;
    for (const auto& [name, f] : figures) {
        if (name.rfind("Scaling/", 0) != 0 || f.itemsPerSecond <= 0)
            continue;
        // Without the "/real_time" that wall-time benchmarks carry.
        const std::string sized = name.substr(0, name.find("/real_time"));
        const auto slash = sized.rfind('/');
        // The 8 skips "Scaling/". "Scaling/open/1000" at 2,000,000 items per second stores 500 ns
        // under "open" and 1000. The last part must start with a digit, as stoull throws
        // otherwise.
        perEntry[sized.substr(8, slash - 8)][std::stoull(sized.substr(slash + 1))] = 1e9 / f.itemsPerSecond;
    }
    if (perEntry.empty())
        return;
    std::printf("\n%-10s", "ns/entry");
    // The header takes its sizes from the first operation, so columns match only if the operations
    // share the same sizes.
    for (uint64_t n : perEntry.begin()->second | std::views::keys)
        std::printf(" %12llu", static_cast<unsigned long long>(n));
    std::printf(" %12s\n", "max/min");
    for (const auto& [operation, sizes] : perEntry) {
        std::printf("%-10s", operation.c_str());
        double lo = 0, hi = 0;
        for (double ns : sizes | std::views::values) {
            std::printf(" %12.1f", ns);
            // Zero marks "none yet", which no stored time can be. Times of 20, 25 and 22 ns give
            // 25 / 20 = 1.25.
            lo = lo == 0 ? ns : std::min(lo, ns);
            hi = std::max(hi, ns);
        }
        std::printf(" %12.2f\n", hi / lo);
    }
}

} // namespace

void ReportMeanOf(const std::string& prefix) { MeanPrefixes().push_back(prefix); }

int RunAndReport(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so whatever remains is reported as
    // unrecognised and ends the program with code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-50s %-14s %-26s %-14s %s\n", "benchmark", "ours", "reference", "ref figure", "ratio");
    for (const auto& [name, ours] : reporter.figures) {
        // Cutting at "/ours" also drops any suffix after it, such as "/real_time".
        const auto slash = name.rfind("/ours");
        if (slash == std::string::npos)
            continue;
        const std::string group = name.substr(0, slash);
        bool any = false;
        for (const auto& [refName, ref] : reporter.figures) {
            if (refName.rfind(group + "/ref:", 0) != 0)
                continue;
            any = true;
            // Without the suffixes Google Benchmark adds to the name.
            std::string library = refName.substr(group.size() + 5);
            // A missing suffix leaves the name whole, since find then returns npos:
            // "zlib/iterations:3/real_time" becomes "zlib".
            for (const char* suffix : {"/iterations:", "/manual_time", "/real_time"})
                library = library.substr(0, library.find(suffix));
            // Throughput: ours / reference (higher is better). Time: ours /
            // reference (lower is better), marked with "x time".
            // Memory: ours / reference (lower is better), "x memory".
            double ratio;
            const char* unit;
            // A kind of figure is compared only when both sides have it; otherwise the next is
            // tried, down to time. 600 MB/s against 400 MB/s gives "1.50 x speed", 2 ms against 4
            // ms "0.50 x time".
            if (ours.peakBytes > 0 && ref.peakBytes > 0) {
                ratio = ours.peakBytes / ref.peakBytes;
                unit = "x memory";
            } else if (ours.bytesPerSecond > 0 && ref.bytesPerSecond > 0) {
                ratio = ours.bytesPerSecond / ref.bytesPerSecond;
                unit = "x speed";
            } else if (ours.itemsPerSecond > 0 && ref.itemsPerSecond > 0) {
                ratio = ours.itemsPerSecond / ref.itemsPerSecond;
                unit = "x speed";
            } else if (ours.fileBytes > 0 && ref.fileBytes > 0) {
                ratio = ours.fileBytes / ref.fileBytes;
                unit = "x size";
            } else {
                ratio = ours.seconds / ref.seconds;
                unit = "x time";
            }
            std::printf("%-50s %-14s %-26s %-14s %.2f %s\n", group.c_str(), Describe(ours).c_str(), library.c_str(),
                Describe(ref).c_str(), ratio, unit);
        }
        // A group without a reference still gets its row, with no ratio.
        if (!any)
            std::printf("%-50s %-14s %-26s\n", group.c_str(), Describe(ours).c_str(), "(none)");
    }
    PrintScalingTable(reporter.figures);
    return 0;
}

} // namespace vm::bench

int main(int argc, char** argv) { return vm::bench::RunAndReport(argc, argv); }
