// The window's whole scan, end to end, as a user waits for it: the GUI
// program started on an archive and timed until it quits after its scan
// (vellumark --quit-after-scan), against vellumark-cli scan of the same file
// in the same run; on the offscreen platform, and under X when a display is
// there (scripts/bench runs under xvfb-run for that); idle, and beside one
// busy process, as on a laptop with two shared cores. The counter
// "ui_cpu_%" is the interface thread's CPU time while the scan runs as a
// share of the rest of the process's (the scan's); "ui_cpu_whole_%" counts
// from the program's start, so it also holds Qt's start-up and the table read.

#include "bench/BenchArchives.h"
#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace vm::bench {
namespace {

std::string ProgramBeside(const char* name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

struct Run {
    double wallSeconds = 0;
    double interfaceCpuMs = -1; // from the program's start
    double processCpuMs = -1;
    double scanInterfaceCpuMs = -1; // from the scan's start
    double scanProcessCpuMs = -1;
    bool ok = false;
};

// Starts a program with the given platform and waits for it; the wall time
// from start to exit, and what its --quit-after-scan line says.
Run RunProgram(const std::vector<std::string>& args, const std::string& platform)
{
    const std::string outPath = (BenchFolder() / "window.out").string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=" + platform);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream out(outPath);
    for (std::string line; std::getline(out, line);)
        std::sscanf(line.c_str(),
            "scan: %*s ms wall, interface thread %lf ms CPU, process %lf ms CPU; "
            "since the scan started: interface thread %lf ms CPU, process %lf ms CPU",
            &run.interfaceCpuMs, &run.processCpuMs, &run.scanInterfaceCpuMs, &run.scanProcessCpuMs);
    return run;
}

// A process that keeps one core busy while it lives.
class BusyProcess {
public:
    BusyProcess()
    {
        pid_ = fork();
        if (pid_ == 0) {
            volatile uint64_t spin = 0;
            for (;;)
                spin = spin + 1;
        }
    }
    ~BusyProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

enum class Program { Window, CommandLine };

void ScanEndToEnd(benchmark::State& state, Program program, const std::string& archive, const std::string& platform,
    bool busy)
{
    std::unique_ptr<BusyProcess> load;
    if (busy)
        load = std::make_unique<BusyProcess>();
    const std::vector<std::string> args = program == Program::Window
        ? std::vector<std::string> {ProgramBeside("vellumark"), "--quit-after-scan", archive}
        : std::vector<std::string> {ProgramBeside("vellumark-cli"), "scan", archive};
    // The interface thread's CPU as a share of the rest of the process's.
    struct Share {
        double sum = 0;
        int count = 0;
        void Add(double interfaceMs, double processMs)
        {
            if (interfaceMs >= 0 && processMs > interfaceMs) {
                sum += 100.0 * interfaceMs / (processMs - interfaceMs);
                ++count;
            }
        }
    } scan, whole;
    for (auto _ : state) {
        const Run run = RunProgram(args, platform);
        if (!run.ok) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        scan.Add(run.scanInterfaceCpuMs, run.scanProcessCpuMs);
        whole.Add(run.interfaceCpuMs, run.processCpuMs);
    }
    if (scan.count > 0)
        state.counters["ui_cpu_%"] = scan.sum / scan.count;
    if (whole.count > 0)
        state.counters["ui_cpu_whole_%"] = whole.sum / whole.count;
}

#ifdef VELLUMARK_BENCH_GUI
[[maybe_unused]] const bool kRegistered = [] {
    std::vector<std::string> platforms {"offscreen"};
    if (std::getenv("DISPLAY"))
        platforms.push_back("xcb");
    const struct {
        const char* name;
        std::string (*archive)();
    } archives[] = {
        {"300k small entries", [] { return SmallEntryArchive(300000); }},
        {"1 GB", [] { return ContentArchive(uint64_t(1) << 30); }},
    };
    for (const auto& a : archives)
        for (const std::string& platform : platforms)
            for (bool busy : {false, true}) {
                const std::string group
                    = std::string("Window scan/") + a.name + ", " + platform + (busy ? ", one busy process" : "");
                auto archive = a.archive;
                // Beside a busy process a run falls in one of two groups, as
                // the system happens to put the scan's two threads on one
                // core or on two (both programs alike, about 1.4 times apart
                // on two cores). The table compares the means of fifteen
                // runs each: a median stands for one group or the other,
                // and one run has compared the window's slow group with the
                // command line's fast one (1.41) and another the reverse.
                const int repetitions = busy ? 15 : 0; // 0: the command line's count
                if (busy)
                    ReportMeanOf(group + "/");
                auto* ours = benchmark::RegisterBenchmark((group + "/ours").c_str(),
                    [=](benchmark::State& s) { ScanEndToEnd(s, Program::Window, archive(), platform, busy); });
                auto* ref = benchmark::RegisterBenchmark((group + "/ref:vellumark-cli scan").c_str(),
                    [=](benchmark::State& s) { ScanEndToEnd(s, Program::CommandLine, archive(), platform, busy); });
                for (auto* b : {ours, ref}) {
                    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
                    if (repetitions > 0)
                        b->Repetitions(repetitions);
                }
            }
    return true;
}();
#endif

} // namespace
} // namespace vm::bench
