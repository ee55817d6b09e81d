#include "tests/support/RunProcess.h"

#include "tests/support/TestFiles.h"

#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vm::test {

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args)
{
    // Output goes to files, so large outputs cannot fill a pipe and stall.
    TempDir dir;
    const std::string outPath = (dir.path() / "out").string();
    const std::string errPath = (dir.path() / "err").string();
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
    ProcessResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    result.out = read(outPath);
    result.err = read(errPath);
    return result;
}

namespace {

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
    if (options.unprivilegedUser >= 0 && ::geteuid() == 0)
        (void)!::chown(dir.path().c_str(), uid_t(options.unprivilegedUser), gid_t(options.unprivilegedUser));
    std::vector<char*> argv = Argv(program, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        Redirect(0, "/dev/null", O_RDONLY);
        Redirect(1, outPath, O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(2, errPath, O_WRONLY | O_CREAT | O_TRUNC);
        if (options.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN); // stays ignored across exec
            rlimit limit {rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.unprivilegedUser >= 0 && ::geteuid() == 0) {
            if (::setgid(gid_t(options.unprivilegedUser)) != 0 || ::setuid(uid_t(options.unprivilegedUser)) != 0)
                ::_exit(125);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProcessResult result;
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
    return pid;
}

} // namespace vm::test
