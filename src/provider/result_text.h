#pragma once

#include <string>
#include <string_view>

namespace reelvane::provider {

// A result text made fit to show and store: every occurrence of the gateway key `secret` (as it
// is and percent-encoded) replaced by "***", since an answer body or an address may quote it
// back, and bytes that are not UTF-8 replaced by U+FFFD, since the text travels in JSON.
std::string cleanResultText(std::string text, std::string_view secret);

} // namespace reelvane::provider
