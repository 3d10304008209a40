#pragma once

#include <string>
#include <string_view>

namespace reelvane::httputil {

// The address as it may appear in an error text or a log line: without its query, fragment and
// user information, since one gateway takes its key in the query.
std::string redactUrl(std::string_view url);

// `text` with every occurrence of the query and the user information of `url` removed, for
// messages of the transfer library that may quote them.
std::string scrubUrlSecrets(std::string text, std::string_view url);

} // namespace reelvane::httputil
