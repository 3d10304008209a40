#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace reelvane::testutil {

// A program started for a test, with its standard output and error captured in files. Killed on
// destruction if still running.
class ChildProcess {
public:
    // `stdoutFd` >= 0 becomes the child's standard output instead of a capture file. `args` follow
    // the program's name on its command line.
    ChildProcess(const std::filesystem::path& program, const std::filesystem::path& workDir,
                 int stdoutFd = -1, const std::vector<std::string>& args = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void signal(int sig) const;
    pid_t pid() const { return pid_; }
    // The exit code, or none when it has not ended within `limit` (or ended by a signal: -signal).
    std::optional<int> wait(std::chrono::milliseconds limit);
    std::string stdoutText() const;
    std::string stderrText() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path out_, err_;
};

// Copies the executable into `dir`, so that `dir` becomes its program folder.
std::filesystem::path installCopy(const std::filesystem::path& executable,
                                  const std::filesystem::path& dir);

// Polls `condition` until it holds or `limit` passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

} // namespace reelvane::testutil
