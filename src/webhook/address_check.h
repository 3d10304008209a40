#pragma once

#include "support/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace reelvane::webhook {

inline constexpr std::size_t kMaxAddressLength = 2048;

// Refuses, with the reason, an address that is longer than kMaxAddressLength, not http(s), or
// points at this program: a loopback host (localhost, 127.x.x.x, ::1, 0.0.0.0) at one of
// `ownPorts`.
Status checkAddress(std::string_view url, const std::vector<int>& ownPorts);

// "scheme://host[:port]" of an address, for the log: the path and query of a webhook address
// often carry its token.
std::string originOf(std::string_view url);

} // namespace reelvane::webhook
