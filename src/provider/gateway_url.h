#pragma once

#include <string>
#include <string_view>

// Building gateway addresses from the configured base and outside texts.
namespace reelvane::provider {

// `base` (trailing slashes dropped) followed by `path`, which begins with "/".
std::string joinBase(std::string_view base, std::string_view path);

// `text` percent-encoded so that it stays one path segment or one query value whatever it holds
// (only unreserved characters are kept as they are).
std::string escapeComponent(std::string_view text);

} // namespace reelvane::provider
