#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace reelvane::testutil {

// A TCP connection to 127.0.0.1:`port`, or -1. `receiveBuffer` > 0 shrinks the socket's receive
// buffer (for a client that will stop reading).
int connectLoopback(std::uint16_t port, int receiveBuffer = 0);

enum class ReadResult { Data, Closed, TimedOut };

// Waits until `deadline` for bytes on `fd` and appends what arrives to `into`.
ReadResult readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline);

} // namespace reelvane::testutil
