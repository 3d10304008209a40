#pragma once

#include "api/http_types.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace reelvane::api {

// Serves the files of one folder (GET and HEAD): content type from the extension, single byte
// ranges, Last-Modified / If-Modified-Since. Nothing outside the folder is ever named: ".."
// segments, encoded separators and links leading out all answer 404, as do folders.
class StaticFolder {
public:
    explicit StaticFolder(std::string root);

    // `rest` is the request's decoded path after the folder's route prefix.
    Response serve(const Request& req, std::string_view rest) const;

    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// The regular file that the relative path `rest` names inside `folder`, with every link resolved:
// none for ".." segments, folders, and links leading out of the folder.
std::optional<std::filesystem::path> resolveInFolder(const std::filesystem::path& folder,
                                                     std::string_view rest);

// "video/mp4" for "clip.mp4"; "application/octet-stream" for what we do not know.
std::string_view contentTypeFor(std::string_view fileName);

// IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") and back.
std::string formatHttpDate(std::chrono::system_clock::time_point t);
std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text);

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The outcome of a Range header against a file of `size` bytes.
struct RangeRequest {
    enum class Kind { Whole, Part, Unsatisfiable } kind = Kind::Whole;
    ByteRange range;
};

// One "bytes=" range; a malformed header, another unit or a list of ranges serves the whole file.
RangeRequest parseRange(std::string_view header, std::uint64_t size);

} // namespace reelvane::api
