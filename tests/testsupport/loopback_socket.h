#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace reelvane::testutil {

// A TCP connection to 127.0.0.1:`port`, or -1. `receiveBuffer` > 0 shrinks the socket's receive
// buffer (for a client that will stop reading).
int connectLoopback(std::uint16_t port, int receiveBuffer = 0);

// A socket listening on 127.0.0.1 at a port the system chose (stored in `port`), or -1.
int listenLoopback(std::uint16_t& port);
// A port on the loopback interface that is free at the moment of asking.
std::uint16_t freeLoopbackPort();

enum class ReadResult { Data, Closed, TimedOut };

// Waits until `deadline` for bytes on `fd` and appends what arrives to `into`.
ReadResult readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline);

} // namespace reelvane::testutil
