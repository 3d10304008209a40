#pragma once

#include "support/error.h"

#include <map>
#include <string>
#include <string_view>

namespace reelvane::httputil {

// Request headers, one value per name. Names are sent in canonical form, so "authorization" and
// "Authorization" are the same header.
using Headers = std::map<std::string, std::string>;

// An RFC 9110 token: what header names and methods are made of.
bool isHttpToken(std::string_view s);

// "content-type" -> "Content-Type": the first letter and each letter after a hyphen upper case,
// the rest lower case. A name holding anything but token characters is returned unchanged.
std::string canonicalHeaderName(std::string_view name);

// Sets `name` (in canonical form) to `value`, replacing any earlier value under that name.
void setHeader(Headers& headers, std::string_view name, std::string value);

// A header that could change the shape of the request (an empty or non-token name, a value with
// a line break or NUL) is refused before anything is sent. The error names the header, never its
// value, which may be a key.
Status checkHeader(std::string_view name, std::string_view value);

} // namespace reelvane::httputil
