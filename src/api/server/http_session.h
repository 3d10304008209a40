#pragma once

// Internal to the server's own source files.

#include "api/server/core.h"

#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace reelvane::api::server {

// Serves one accepted HTTP/1.1 connection: reads requests (within the options' limits), answers
// quick routes on the I/O thread, runs the other handlers on the worker pools, and hands a
// WebSocket upgrade over to its own session.
void startHttpSession(std::shared_ptr<Core> core, boost::asio::ip::tcp::socket socket,
                      ConnectionSlot slot);

} // namespace reelvane::api::server
