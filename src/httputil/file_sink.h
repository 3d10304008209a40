#pragma once

#include "httputil/body_sink.h"
#include "httputil/download_limit.h"

#include <cstdint>
#include <filesystem>

namespace reelvane::httputil {

// Streams a 200 answer's body into a temporary file beside `target` and moves it over `target`
// on `commit`. Any other status stops the transfer with "HTTP %d" before a file is created, as
// does a body announced or grown beyond `limit`, or one the disk has no room for. The temporary
// file is removed unless committed.
class FileSink final : public BodySink {
public:
    explicit FileSink(std::filesystem::path target, DownloadLimit limit = {});

    bool begin(const ResponseHead& head) override;
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(long status, std::string_view bytes) override;

    // After a transfer that ended without error: the status check for an empty body, then the
    // move into place. Gives the number of bytes stored.
    Result<std::int64_t> commit(long status);

private:
    bool open();
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    DownloadLimit limit_;
    int fd_ = -1;
    bool created_ = false; // the temporary file exists and is ours to remove
    std::int64_t written_ = 0;
};

} // namespace reelvane::httputil
