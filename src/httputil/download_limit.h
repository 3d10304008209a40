#pragma once

#include "support/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace reelvane::httputil {

// The most one downloaded file may hold, in MiB; 0 for no cap.
struct DownloadLimit {
    std::int64_t maxMB = 0;

    // Whether a file of `bytes` bytes would pass the cap.
    bool exceededBy(std::int64_t bytes) const;
    // "文件超过 N MB".
    Error error() const;
};

// Why `incoming` more bytes should not be written into the folder `dir`: its disk keeps less
// free than twice that plus 100 MB (the file may be copied once more when it is moved into
// place). Nothing when there is room, or when the free space cannot be read.
std::optional<Error> lackOfSpace(const std::filesystem::path& dir, std::int64_t incoming);

} // namespace reelvane::httputil
