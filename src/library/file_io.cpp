/*
 * Loops over pread and pwrite until the whole request is done, so a caller gets either everything
 * or an error that names the operation and the path. The offset travels with each call and the
 * descriptor's own position is neither used nor moved, so calls may come in any order. The integer
 * helpers check no lengths: their callers make sure that enough bytes are left first.
 */
#include "library/file_io.h"

#include <fmt/format.h>

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace reelvane::library {

namespace {

Error osError(std::string_view op, std::string_view path, int errnum) {
    return Error(fmt::format("{} {}: {}", op, path, std::generic_category().message(errnum)));
}

} // namespace

Result<std::string> readAt(int fd, std::uint64_t offset, std::size_t size, std::string_view path) {
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(osError("read", path, errno));
        // At least one byte is still wanted here, so zero means the end of the file; without this
        // test a short file would loop forever.
        if (n == 0)
            return fail(fmt::format("read {}: 文件提前结束", path));
        done += std::size_t(n);
    }
    return out;
}

Status writeAt(int fd, std::uint64_t offset, std::string_view bytes, std::string_view path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(osError("write", path, errno));
        done += std::size_t(n);
    }
    return {};
}

Result<std::uint64_t> fileSize(int fd, std::string_view path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(osError("stat", path, errno));
    return std::uint64_t(st.st_size);
}

std::uint32_t be32(std::string_view b, std::size_t at) {
    // The cast to an unsigned byte comes first because char may be signed: 0xF0 would otherwise
    // widen to 0xFFFFFFF0 and overwrite the higher bytes. The bytes 00 00 01 10 give 272.
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint64_t be64(std::string_view b, std::size_t at) {
    return (std::uint64_t(be32(b, at)) << 32) | be32(b, at + 4);
}

void putBe32(std::string& out, std::uint32_t v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

} // namespace reelvane::library
