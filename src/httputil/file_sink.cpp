/*
 * Stores a response body in a temporary file and renames it over the target once complete. `begin`
 * checks the announced length, `write` checks the status and the running size before storing each
 * piece, and `commit` closes and renames. The file is created only when first needed, so a refused
 * answer leaves nothing on disk. Until the rename succeeds, `created_` marks the temporary file as
 * this sink's to delete, which the destructor does through `discard`.
 */
#include "httputil/file_sink.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace reelvane::httputil {

namespace {

std::filesystem::path tempPathFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates sinks within one; staying in
    // the target's folder lets the final rename replace it in one step.
    const auto name =
        fmt::format(".{}.{}-{}.part", target.filename().string(), ::getpid(), counter.fetch_add(1));
    return target.parent_path() / name;
}

Error statusError(long status) {
    return Error(fmt::format("HTTP {}", status));
}

} // namespace

FileSink::FileSink(std::filesystem::path target, DownloadLimit limit)
    : target_(std::move(target)), temp_(tempPathFor(target_)), limit_(limit) {}

FileSink::~FileSink() {
    discard();
}

bool FileSink::open() {
    // O_EXCL refuses a name that already exists; `created_` then stays false, so `discard` never
    // deletes a file this sink did not create.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        created_ = true;
        return true;
    }
    failure = Error(fmt::format("创建文件失败: {}", std::strerror(errno)));
    return false;
}

bool FileSink::begin(const ResponseHead& head) {
    if (head.status != 200)
        return true; // refused at the first byte, or by commit
    // Without a readable length the checks here are skipped, and the cap is enforced by `write` as
    // bytes arrive.
    const auto length = parseLength(head.header("Content-Length"));
    if (!length)
        return true;
    if (limit_.exceededBy(*length)) {
        failure = limit_.error();
        return false;
    }
    if (auto full = lackOfSpace(target_.parent_path(), *length)) {
        failure = std::move(full);
        transient = true;
        return false;
    }
    return true;
}

bool FileSink::write(long status, std::string_view bytes) {
    if (status != 200) {
        failure = statusError(status);
        return false;
    }
    if (limit_.exceededBy(written_ + std::int64_t(bytes.size()))) {
        failure = limit_.error();
        return false;
    }
    if (fd_ < 0 && !open())
        return false;
    while (!bytes.empty()) {
        const auto n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = Error(fmt::format("写入文件失败: {}", std::strerror(errno)));
            return false;
        }
        // The system may accept only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(std::size_t(n));
        written_ += n;
    }
    return true;
}

Result<std::int64_t> FileSink::commit(long status) {
    if (status != 200)
        return fail(statusError(status));
    // An empty body never reaches `write`, so its empty file is created here.
    if (fd_ < 0 && !open())
        return fail(*failure);
    const int rc = ::close(fd_);
    // Cleared even when closing failed, so that `discard` cannot close the same descriptor number
    // again.
    fd_ = -1;
    if (rc != 0)
        return fail(fmt::format("写入文件失败: {}", std::strerror(errno)));
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec)
        return fail(fmt::format("保存文件失败: {}", ec.message()));
    created_ = false;
    return written_;
}

void FileSink::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!created_)
        return;
    created_ = false;
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

} // namespace reelvane::httputil
