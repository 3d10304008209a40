#pragma once

// Internal to the server's own source files.

#include "api/server/core.h"
#include "api/ws/connection.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>

namespace reelvane::api::ws {

// Completes the WebSocket handshake of `request` on `socket` and serves the connection: incoming
// frames are read and discarded, frames handed to Connection::send go out in order, one write at
// a time, each within the write limit of the options. Reports to `acceptor` (when it still exists)
// how the handshake went and how the connection ends.
void startSession(std::shared_ptr<server::Core> core, boost::asio::ip::tcp::socket socket,
                  boost::beast::http::request<boost::beast::http::string_body> request,
                  std::weak_ptr<Acceptor> acceptor, server::ConnectionSlot slot);

} // namespace reelvane::api::ws
