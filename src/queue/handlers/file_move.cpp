/*
 * Moves a finished file into place, with a synced copy as the fallback across file systems, so
 * that the step which makes `to` appear is a rename either way. When it fails, `from` is left
 * where it was.
 */
#include "queue/handlers/file_move.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace reelvane::queue::handlers {

namespace fs = std::filesystem;

namespace {

Status copySynced(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return fail(fmt::format("保存文件失败: {}", ec.message()));
    // fs::copy_file leaves no descriptor to sync, so the copy is opened again.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved first, since close may overwrite errno.
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(fmt::format("保存文件失败: {}", std::strerror(e)));
    }
    ::close(fd);
    return {};
}

} // namespace

Status moveIntoPlace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return {};
    if (ec != std::errc::cross_device_link)
        return fail(fmt::format("保存文件失败: {}", ec.message()));

    // Beside `to`, so the second rename stays within one file system. For clip.mp4 and process id
    // 4321 the name is ".clip.mp4.4321.tmp".
    const fs::path hidden =
        to.parent_path() / fmt::format(".{}.{}.tmp", to.filename().string(), ::getpid());
    if (auto st = copySynced(from, hidden); !st) {
        fs::remove(hidden, ec);
        return st;
    }
    fs::rename(hidden, to, ec);
    if (ec) {
        // A separate code keeps the rename's error for the message.
        std::error_code ignored;
        fs::remove(hidden, ignored);
        return fail(fmt::format("保存文件失败: {}", ec.message()));
    }
    fs::remove(from, ec);
    return {};
}

} // namespace reelvane::queue::handlers
