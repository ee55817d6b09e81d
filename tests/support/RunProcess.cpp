/*
 * Runs programs for the tests, through CreateProcessW on Windows and through posix_spawn or fork
 * and exec elsewhere. A captured run reads from the null device, writes its output and errors to
 * files in a temporary folder, is waited for, and has those files read back before the folder
 * goes. The POSIX overload with options forks so that the child can change its own limits, user
 * and environment before exec. StartProcess captures nothing and leaves the waiting to
 * WaitProcess.
 */
#include "tests/support/RunProcess.h"

#include "tests/support/TestFiles.h"

#include <csignal>
#include <fstream>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "common/Win32Text.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn below needs it to pass on the tests'
// environment.
extern char** environ;
#endif

namespace vm::test {
namespace {

// A file that cannot be opened reads as an empty string. Binary mode keeps line ends as the
// program wrote them.
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef _WIN32

// One argument as the C runtime's command-line parser reads it back: quoted
// when it holds blanks or quotes, with the backslashes before a quote doubled.
void AppendQuoted(std::wstring& commandLine, const std::wstring& arg)
{
    // An empty argument must take the quoted path, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += arg;
        return;
    }
    commandLine += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they need doubling. One
        // backslash before a quote becomes three: two stand for the backslash and the third
        // escapes the quote. Before other characters they stay as they are.
        commandLine.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        commandLine += c;
    }
    // Trailing backslashes are doubled so that the closing quote still closes: a final single one
    // would escape it.
    commandLine.append(backslashes * 2, L'\\');
    commandLine += L'"';
}

HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    // The TRUE makes the handle inheritable, without which the child could not use it as a
    // standard stream.
    SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args)
{
    // Output goes to files, so large outputs cannot fill a pipe and stall.
    TempDir dir;
    const std::filesystem::path outPath = dir.path() / "out";
    const std::filesystem::path errPath = dir.path() / "err";
    ProcessResult result;
#ifdef _WIN32
    // A program named without a folder is found beside the test program.
    std::wstring commandLine;
    AppendQuoted(commandLine, win32::Wide(program));
    for (const std::string& a : args) {
        commandLine += L' ';
        AppendQuoted(commandLine, win32::Wide(a));
    }
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = OpenInheritable(outPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = OpenInheritable(errPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process {};
    // Under Wine, starting a process now and then fails for a moment while
    // the server is busy with other test programs; a few tries ride that out,
    // and a lasting failure is reported with the system's reason.
    bool started = false;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        // The first try is immediate; the later ones wait 200, 400, 600 and 800 ms, two seconds in
        // all.
        if (attempt > 0)
            Sleep(200 * attempt);
        // CreateProcessW may write into the command line, so it gets the string's own buffer.
        // Handle inheritance is on for the three standard streams.
        started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)
            != 0;
        if (!started)
            startError = GetLastError();
    }
    std::string runnerError;
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code))
            result.exitCode = int(code);
        else
            runnerError = "[test runner] no exit code: " + win32::ErrorText(GetLastError());
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        runnerError = "[test runner] could not start " + program + ": " + win32::ErrorText(startError);
    }
    // These are the parent's own handles. They were opened without delete sharing, so leaving them
    // open would keep TempDir from removing the files.
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    // The runner's own message is added after whatever the program wrote to standard error, and
    // exitCode keeps its -1.
    if (!runnerError.empty()) {
        result.out = ReadWholeFile(outPath);
        result.err = ReadWholeFile(errPath) + runnerError + "\n";
        return result;
    }
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program ended by a signal gives 128 plus its number, so signal 11 gives 139.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
#endif
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

#ifdef _WIN32

// An option set away from its default returns an empty result with exit code -1 and starts
// nothing.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
    const ProcessOptions& options)
{
    // Resource limits and other users are POSIX; tests that need them are
    // skipped on Windows.
    if (!options.stdoutPath.empty() || options.fileSizeLimit >= 0 || options.unprivilegedUser >= 0
        || !options.unsetEnvironment.empty())
        return {};
    return RunProcess(program, args);
}

int StartProcess(const std::string&, const std::vector<std::string>&) { return -1; }

int WaitProcess(int) { return -1; }

#else

namespace {

// The pointers borrow from program and args, so both must stay alive and unchanged until exec. The
// closing null marks the end for execv.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs in the forked child. It leaves by _exit, which skips the exit handlers and buffered output
// copied from the parent; 126 then arrives as the exit code.
void Redirect(int fd, const std::string& path, int flags)
{
    const int opened = ::open(path.c_str(), flags, 0644);
    if (opened < 0)
        ::_exit(126);
    ::dup2(opened, fd);
    ::close(opened);
}

} // namespace

int WaitProcess(int pid)
{
    int status = 0;
    // The wait also collects the process, so a second call for the same pid returns -1.
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
    const ProcessOptions& options)
{
    TempDir dir;
    const std::string outPath = options.stdoutPath.empty() ? (dir.path() / "out").string() : options.stdoutPath;
    const std::string errPath = (dir.path() / "err").string();
    // Hands the folder to the user the child will become. The negation uses chown's result, which
    // a bare void cast would not do for compilers that warn about it.
    if (options.unprivilegedUser >= 0 && ::geteuid() == 0)
        (void)!::chown(dir.path().c_str(), uid_t(options.unprivilegedUser), gid_t(options.unprivilegedUser));
    std::vector<char*> argv = Argv(program, args);
    const pid_t pid = ::fork();
    // In the child, setup failures become exit codes: 126 for a redirection, 125 for the change of
    // user, 127 for exec.
    if (pid == 0) {
        // Redirection comes before the change of user, so the files are opened with the tests' own
        // rights.
        Redirect(0, "/dev/null", O_RDONLY);
        Redirect(1, outPath, O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(2, errPath, O_WRONLY | O_CREAT | O_TRUNC);
        if (options.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN); // stays ignored across exec
            // Soft and hard limit are equal, and they also cover the captured output files.
            rlimit limit {rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.unprivilegedUser >= 0 && ::geteuid() == 0) {
            // The group goes first: after setuid the process would no longer have the right to
            // change it.
            if (::setgid(gid_t(options.unprivilegedUser)) != 0 || ::setuid(uid_t(options.unprivilegedUser)) != 0)
                ::_exit(125);
        }
        // Changes the child's copy of the environment; the tests keep theirs.
        for (const std::string& name : options.unsetEnvironment)
            ::unsetenv(name.c_str());
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProcessResult result;
    // When fork fails, exitCode stays -1.
    if (pid > 0)
        result.exitCode = WaitProcess(pid);
    if (options.stdoutPath.empty())
        result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

int StartProcess(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv = Argv(program, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        Redirect(0, "/dev/null", O_RDONLY);
        Redirect(1, "/dev/null", O_WRONLY);
        Redirect(2, "/dev/null", O_WRONLY);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // A failed exec is not seen here; WaitProcess reports it as 127.
    return pid;
}

#endif

} // namespace vm::test
