#include "config/file_ops.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reelvane::config {

namespace {

Error osError(std::string_view op, const std::string& path, int errnum) {
    return Error(fmt::format("{} {}: {}", op, path, std::strerror(errnum)));
}

// The folder holding `path` ("" when `path` has no folder part, "/" for a root entry).
std::string parentOf(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    path.resize(slash);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now so a failed close can be reported.
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

Status writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Error(std::strerror(errno)));
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// Makes a finished rename survive a power loss; the file itself is already complete either way.
void syncFolder(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

Status mkdirAll(const std::string& dir, mode_t mode) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        return std::unexpected(osError("mkdir", dir, ENOTDIR));
    }

    auto parent = parentOf(dir);
    if (!parent.empty() && parent != dir) {
        if (auto made = mkdirAll(parent, mode); !made)
            return made;
    }

    if (::mkdir(dir.c_str(), mode) != 0) {
        int errnum = errno;
        // Someone else may have made it meanwhile, or `dir` ends in "." or "..".
        if (isDir(dir))
            return {};
        return std::unexpected(osError("mkdir", dir, errnum));
    }
    return {};
}

std::expected<std::string, ReadFailure> readWholeFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(ReadFailure{errno, osError("open", path, errno)});

    std::string content;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0)
            return content;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(ReadFailure{errno, osError("read", path, errno)});
        }
        content.append(buf, static_cast<size_t>(n));
    }
}

Status replaceFile(const std::string& path, std::string_view content, mode_t mode) {
    std::string tmp = path + ".tmp-XXXXXX";
    Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(osError("open", tmp, errno));

    auto failWith = [&](std::string_view op, int errnum) -> Status {
        ::unlink(tmp.c_str());
        return std::unexpected(osError(op, tmp, errnum));
    };

    if (::fchmod(fd.get(), mode) != 0)
        return failWith("chmod", errno);
    if (auto written = writeAll(fd.get(), content); !written) {
        ::unlink(tmp.c_str());
        return std::unexpected(written.error().wrap(fmt::format("write {}", tmp)));
    }
    if (::fsync(fd.get()) != 0)
        return failWith("sync", errno);
    if (fd.close() != 0)
        return failWith("close", errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int errnum = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(osError("rename", path, errnum));
    }
    syncFolder(parentOf(path));
    return {};
}

} // namespace reelvane::config
