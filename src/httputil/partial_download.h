#pragma once

#include "httputil/client.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>

namespace reelvane::httputil {

// Why an attempt did not complete the file. `status` is the answer's status when there was one.
struct FetchFailure {
    Error error;
    bool transient = false;
    long status = 0;
};

// One attempt to complete the partial file at `path` from `url`. When an earlier attempt left
// bytes there and the server offered ranges for them, only the rest is asked for, with If-Range
// holding the validator seen then (strong ETag, else Last-Modified); a 200 in place of the 206
// starts the file over. What is known about the file lives beside it in `path` + ".meta".
//
// Succeeds with the file's size once that equals the announced length (Content-Length, or the
// total of Content-Range; an answer that announces none is complete when the transfer ends
// cleanly). Transient: transport failures, 5xx, 429, a full disk, a size that does not add up.
std::expected<std::int64_t, FetchFailure> fetchPartial(const Client& client, std::stop_token token,
                                                       const std::string& url,
                                                       const std::filesystem::path& path);

// Removes the partial file and what is known about it.
void removePartial(const std::filesystem::path& path);

std::filesystem::path partialMetaPath(const std::filesystem::path& path);

} // namespace reelvane::httputil
