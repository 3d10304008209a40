#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reelvane::api::server {

struct SplitTarget {
    std::string_view path;  // raw, as received
    std::string_view query; // without "?"
};

// An origin-form request target ("/path?query"); none for any other form.
std::optional<SplitTarget> splitTarget(std::string_view target);

// Percent-decodes a path ("+" stays "+"); none for a malformed escape or an encoded NUL.
std::optional<std::string> decodePath(std::string_view raw);

} // namespace reelvane::api::server
