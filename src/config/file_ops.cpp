/*
 * Creates folder chains and reads whole files through plain POSIX calls, turning errno into an
 * Error that names the operation and the path. mkdirAll climbs with parentOf until it meets an
 * existing folder, then creates the missing ones from the top down. readWholeFile also hands back
 * the raw errno, which Load uses to tell a first run from a real failure.
 */
#include "config/file_ops.h"

#include "support/unique_fd.h"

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
    // Repeated slashes are dropped on both sides of the cut: "/a//b/" becomes "/a//b", then "/a/",
    // then "/a". The size check keeps a lone "/" from becoming empty.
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

// stat follows symbolic links, so a link to a folder counts as one.
bool isDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

Status mkdirAll(const std::string& dir, mode_t mode) {
    struct stat st {};
    // If stat fails for whatever reason, the code goes on, and mkdir's own error is the one
    // reported.
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        return std::unexpected(osError("mkdir", dir, ENOTDIR));
    }

    auto parent = parentOf(dir);
    // Ends the recursion: a bare name has an empty parent, and "/" is its own parent.
    if (!parent.empty() && parent != dir) {
        TRY(mkdirAll(parent, mode));
    }

    if (::mkdir(dir.c_str(), mode) != 0) {
        // errno is saved first because the stat inside isDir may overwrite it. For "a/.", the
        // recursion has already made "a", so mkdir fails here although the folder exists.
        int errnum = errno;
        // Someone else may have made it meanwhile, or `dir` ends in "." or "..".
        if (isDir(dir))
            return {};
        return std::unexpected(osError("mkdir", dir, errnum));
    }
    return {};
}

std::expected<std::string, ReadFailure> readWholeFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(ReadFailure{errno, osError("open", path, errno)});

    std::string content;
    char buf[16384];
    for (;;) {
        // A read may return less than the buffer holds, so only 0 means the end of the file. EINTR
        // is a signal's interruption and is retried; on other errors the part already read is
        // dropped.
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

} // namespace reelvane::config
