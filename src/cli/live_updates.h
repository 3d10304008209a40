#pragma once

#include "cli/api_client.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace reelvane::cli {

// The program's live socket (/ws), read for task updates: what waiting for tasks listens to
// instead of asking the program again and again.
class LiveUpdates {
public:
    // `quiet`: how long next() listens before it gives up for the moment.
    LiveUpdates(const Endpoint& endpoint, std::chrono::milliseconds quiet);
    ~LiveUpdates();
    LiveUpdates(const LiveUpdates&) = delete;
    LiveUpdates& operator=(const LiveUpdates&) = delete;

    // Opens the socket when it is not open; false when the program does not take it.
    bool connect();
    // The "data" of the next task update; none after `quiet` without one, or when the socket
    // is closed (the next call opens it again).
    std::optional<boost::json::object> next();

private:
    struct Socket;
    Endpoint endpoint_;
    std::chrono::milliseconds quiet_;
    std::unique_ptr<Socket> socket_;
};

} // namespace reelvane::cli
