/*
 * Replaces a file in one step by way of a temporary file beside it, and clears away temporaries
 * left from earlier runs. The order in replaceFile matters: the mode, the content and the flush
 * must be done before the rename makes the file visible, and the folder is flushed after it. The
 * name pattern is shared by writing and cleanup, so both must change together.
 */
#include "support/atomic_file.h"

#include "support/unique_fd.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace reelvane {

namespace {

constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::string_view kTempSuffix = "XXXXXX";

Error osError(std::string_view op, const std::string& path, int errnum) {
    return Error(fmt::format("{} {}: {}", op, path, std::strerror(errnum)));
}

// write may take fewer bytes than offered, so the rest is offered again; a call broken off by a
// signal is simply repeated.
Status writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(std::strerror(errno));
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// Empty for a bare file name, which syncFolder reads as the current folder.
std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// Makes a finished rename survive a power loss; the file itself is already complete either way.
void syncFolder(const std::string& dir) {
    UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// "<name>.tmp-" and the six letters or digits mkstemp puts in place of XXXXXX.
bool isTemporaryOf(std::string_view candidate, std::string_view name) {
    // For the name "a.db" the prefix is 4 + 5 = 9 characters, so a candidate must have exactly 15.
    const std::size_t prefix = name.size() + kTempMarker.size();
    if (candidate.size() != prefix + kTempSuffix.size() || !candidate.starts_with(name) ||
        candidate.substr(name.size(), kTempMarker.size()) != kTempMarker)
        return false;
    const auto random = candidate.substr(prefix);
    return std::all_of(random.begin(), random.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

} // namespace

Status replaceFile(const std::string& path, std::string_view content, mode_t mode) {
    std::string tmp = fmt::format("{}{}{}", path, kTempMarker, kTempSuffix);
    UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return fail(osError("open", tmp, errno));

    // `errnum` is passed by value, so the unlink cannot overwrite the error being reported.
    auto failWith = [&](std::string_view op, int errnum) -> Status {
        ::unlink(tmp.c_str());
        return fail(osError(op, tmp, errnum));
    };

    // mkostemp creates the file for its owner alone, and fchmod sets `mode` without regard to the
    // umask.
    if (::fchmod(fd.get(), mode) != 0)
        return failWith("chmod", errno);
    if (auto written = writeAll(fd.get(), content); !written) {
        ::unlink(tmp.c_str());
        return fail(written.error().wrap(fmt::format("write {}", tmp)));
    }
    if (::fsync(fd.get()) != 0)
        return failWith("sync", errno);
    // Closed by hand because a late write error can still show up here.
    if (fd.close() != 0)
        return failWith("close", errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int errnum = errno;
        ::unlink(tmp.c_str());
        return fail(osError("rename", path, errnum));
    }
    // The rename has already taken effect, so a failure to flush the folder is not reported.
    syncFolder(folderOf(path));
    return {};
}

int removeStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string name = target.filename().string();
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    int removed = 0;
    // The increment sets `ec` anew, so trouble with one entry does not end the scan, while a
    // folder that cannot be opened gives 0.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Regular files only: a link or folder of that name is not ours to remove.
        if (!std::filesystem::is_regular_file(it->symlink_status(ec)))
            continue;
        if (isTemporaryOf(it->path().filename().string(), name) && fs::remove(it->path(), ec))
            ++removed;
    }
    return removed;
}

} // namespace reelvane
