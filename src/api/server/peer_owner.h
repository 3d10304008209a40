#pragma once

#include "support/error.h"

#include <sys/types.h>

namespace reelvane::api::server {

// The user id that owns the other end of the accepted loopback TCP connection `fd`: the socket
// with our peer's address as its local address and ours as its remote one. Asks the kernel's
// socket diagnostics over netlink for that exact pair and falls back to /proc/net/tcp{,6}.
// Fails when neither knows the socket (e.g. the peer closed it meanwhile).
Result<uid_t> peerOwner(int fd);

} // namespace reelvane::api::server
