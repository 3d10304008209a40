#pragma once

#include <string>
#include <string_view>

namespace reelvane::provider {

// A gateway's status word (any case) as one of "completed", "failed", "processing" or
// "pending"; a word the gateways are not known to use counts as "pending".
std::string normalizeStatus(std::string_view status);

} // namespace reelvane::provider
