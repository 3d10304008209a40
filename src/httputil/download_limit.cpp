/*
 * Checks a download's size against a configured cap and against the free space of its disk;
 * without a usable figure, either check lets the download pass.
 */
#include "httputil/download_limit.h"

#include <fmt/format.h>

#include <limits>

#include <sys/statvfs.h>

namespace reelvane::httputil {

namespace {

constexpr std::int64_t kMB = std::int64_t(1) << 20;
constexpr std::int64_t kSpareBytes = 100 * kMB;

std::int64_t roundedUpMB(std::int64_t bytes) {
    return bytes / kMB + (bytes % kMB != 0);
}

} // namespace

bool DownloadLimit::exceededBy(std::int64_t bytes) const {
    // A cap too large to express in bytes counts as none, which keeps the product below from
    // overflowing.
    if (maxMB <= 0 || maxMB > std::numeric_limits<std::int64_t>::max() / kMB)
        return false;
    return bytes > maxMB * kMB;
}

Error DownloadLimit::error() const {
    return Error(fmt::format("文件超过 {} MB", maxMB));
}

// With 300 MB available, 100 MB passes ((300 - 100) / 2 = 100), while 101 MB is refused as needing
// 302 MB.
std::optional<Error> lackOfSpace(const std::filesystem::path& dir, std::int64_t incoming) {
    struct statvfs fs {};
    if (incoming <= 0 || ::statvfs(dir.c_str(), &fs) != 0)
        return std::nullopt;
    const auto available = std::int64_t(fs.f_bavail) * std::int64_t(fs.f_frsize);
    // Halved rather than doubled, so that a length near the top of the range cannot overflow.
    if ((available - kSpareBytes) / 2 >= incoming)
        return std::nullopt;
    return Error(fmt::format("磁盘空间不足: 需要 {} MB, 可用 {} MB",
                             2 * roundedUpMB(incoming) + kSpareBytes / kMB, available / kMB));
}

} // namespace reelvane::httputil
