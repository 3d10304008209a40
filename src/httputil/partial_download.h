#pragma once

#include "httputil/client.h"
#include "httputil/download_limit.h"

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
// A 206 whose ETag, Last-Modified or total length differs from the first answer's belongs to
// another file: the partial file is dropped and the file fetched again from its start.
//
// Succeeds with the file's size once that equals the announced length (Content-Length, or the
// total of Content-Range; an answer that announces none is complete when the transfer ends
// cleanly). Transient: transport failures, 5xx, 429, a full disk or too little free space for
// the announced length, a size that does not add up. A file announced or grown beyond `limit`
// fails with its text, not transient.
std::expected<std::int64_t, FetchFailure> fetchPartial(const Client& client, std::stop_token token,
                                                       const std::string& url,
                                                       const std::filesystem::path& path,
                                                       const DownloadLimit& limit = {});

// Removes the partial file and what is known about it.
void removePartial(const std::filesystem::path& path);

std::filesystem::path partialMetaPath(const std::filesystem::path& path);

} // namespace reelvane::httputil
