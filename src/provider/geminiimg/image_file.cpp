/*
 * Names image files and writes them with plain POSIX calls. Writing only ever creates: a path that
 * already exists is an error, never overwritten. From then on the first failure is kept in one
 * variable through mode change, writing and closing, and decides at the end whether the file
 * stays.
 */
#include "provider/geminiimg/image_file.h"

#include "support/time_text.h"
#include "support/uuid.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace reelvane::provider::geminiimg {

namespace {

Error osError(std::string_view op, const std::string& path, int errnum) {
    return Error(fmt::format("{} {}: {}", op, path, std::generic_category().message(errnum)));
}

} // namespace

// The comparison is exact, so "image/PNG" also gets ".jpg".
std::string_view extensionFor(std::string_view mimeType) {
    if (mimeType == "image/png")
        return ".png";
    if (mimeType == "image/gif")
        return ".gif";
    if (mimeType == "image/webp")
        return ".webp";
    return ".jpg";
}

Result<std::string> newImageFileName(std::string_view extension) {
    auto uuid = TRY(newUuidV4());
    const auto millis = unixMillis(std::chrono::system_clock::now());
    return fmt::format("{}_{}{}", uuid.substr(0, 8), millis, extension);
}

Status writeImageFile(const std::string& path, std::string_view bytes) {
    // The name is new; O_EXCL also keeps a planted link from redirecting the write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fail(osError("open", path, errno));

    int errnum = 0;
    // The umask must not narrow the mode: the image is served to the pages.
    if (::fchmod(fd, 0644) != 0)
        errnum = errno;
    // A write may take only part: if 4096 of 10000 bytes go through, the next round asks for the
    // remaining 5904. An interrupted call is repeated.
    for (std::size_t written = 0; errnum == 0 && written < bytes.size();) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno != EINTR)
                errnum = errno;
            continue;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closing can still report a failed write; an earlier error takes precedence.
    if (::close(fd) != 0 && errnum == 0)
        errnum = errno;
    if (errnum != 0) {
        ::unlink(path.c_str());
        return fail(osError("write", path, errnum));
    }
    return {};
}

} // namespace reelvane::provider::geminiimg
