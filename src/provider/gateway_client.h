#pragma once

#include "httputil/client.h"

#include <initializer_list>
#include <vector>

namespace reelvane::provider {

// Client settings applied after a provider's own (tests shorten the retry delay with them).
using ClientOverrides = std::vector<httputil::ClientOption>;

// A gateway client with `own` settings, then `overrides`, in order.
httputil::Client makeGatewayClient(std::initializer_list<httputil::ClientOption> own,
                                   const ClientOverrides& overrides);

} // namespace reelvane::provider
