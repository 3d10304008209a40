/*
 * Runs a program for a test through posix_spawn and lets the test signal it, wait for it and read
 * what it printed. wait() stores the exit code when it reaps the child, and the destructor relies
 * on that to tell whether a process is left to kill. Two helpers copy an executable and poll a
 * condition.
 */
#include "testsupport/child_process.h"

#include "testsupport/temp_dir.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace reelvane::testutil {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::filesystem::path& workDir, int stdoutFd,
                           const std::vector<std::string>& args) {
    static int counter = 0;
    // The process id keeps test runners working at the same time apart, the counter the children
    // of one runner.
    const auto tag = std::to_string(::getpid()) + "-" + std::to_string(++counter);
    out_ = std::filesystem::temp_directory_path() / ("reelvane-child-" + tag + ".out");
    err_ = std::filesystem::temp_directory_path() / ("reelvane-child-" + tag + ".err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Carried out in the child, so the runner's own working directory stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // The test runner may block signals; the child starts with a clean mask.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Nor may it inherit an ignored SIGPIPE (libraries of the runner may ignore it): the program
    // must cope with the default disposition on its own.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags the mask and the signal set above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = program.string();
    // The pointers borrow from `path` and `args`, which outlive the spawn call; the array must end
    // with a null pointer.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Failure comes back as the return value, not through errno.
    const int rc = posix_spawn(&pid_, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw std::runtime_error("posix_spawn failed");
}

ChildProcess::~ChildProcess() {
    // Once the child is reaped its process id may be given to another process, so it must not be
    // signalled here.
    if (!exitCode_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove(out_, ec);
    std::filesystem::remove(err_, ec);
}

void ChildProcess::signal(int sig) const {
    ::kill(pid_, sig);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (exitCode_)
        return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        // With WNOHANG this returns 0 at once while the child runs. It comes before the deadline
        // check, so even a limit of zero looks once.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A child killed by SIGKILL gives -9, which no normal exit code can equal.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ChildProcess::stdoutText() const {
    return readFile(out_);
}
std::string ChildProcess::stderrText() const {
    return readFile(err_);
}

std::filesystem::path installCopy(const std::filesystem::path& executable,
                                  const std::filesystem::path& dir) {
    const auto target = dir / executable.filename();
    std::filesystem::copy_file(executable, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

// The condition is tested at least once, even with a limit of zero.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace reelvane::testutil
