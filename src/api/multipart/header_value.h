#pragma once

#include "support/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reelvane::api::multipart {

// A header value of the form `value *( ";" name "=" ( token / quoted-string ) )`, as in
// Content-Type and Content-Disposition.
struct HeaderValue {
    std::string value; // lower case, e.g. "multipart/form-data" or "form-data"
    std::vector<std::pair<std::string, std::string>> params; // names lower case, values unquoted

    std::optional<std::string> param(std::string_view name) const;
};

// Strict: every parameter must have a value, a name may appear once, and a quoted value must be
// closed. Inside quotes a backslash escapes only '"' and '\'; any other backslash is kept, so a
// Windows path in a file name survives.
Result<HeaderValue> parseHeaderValue(std::string_view text);

// RFC 9110 token characters.
bool isTokenChar(unsigned char c);

} // namespace reelvane::api::multipart
