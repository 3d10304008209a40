#pragma once

#include "api/middleware/request_log.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace reelvane::api::middleware {

// Carries finished request-log lines to a thread of its own, so that a reader of standard output
// that is slow, stuck or gone never holds up or ends serving. When `maxLines` are waiting, new
// lines are dropped and counted; the count is written before the next line that gets through
// (or at stop). Write errors are ignored.
class AccessLogQueue {
public:
    // An empty `sink` writes to standard output, each batch with one write() straight to the
    // descriptor, so nothing waits in a user-space buffer when the process dies.
    explicit AccessLogQueue(AccessLogSink sink, std::size_t maxLines = 8192);
    // Stops with a short grace period.
    ~AccessLogQueue();
    AccessLogQueue(const AccessLogQueue&) = delete;
    AccessLogQueue& operator=(const AccessLogQueue&) = delete;

    // Never blocks on the writer.
    void push(std::string_view line);

    // Writes what is queued within `limit`; a writer still stuck in a write after that is left
    // behind (it ends with the process).
    void stop(std::chrono::milliseconds limit = std::chrono::seconds(1));

    std::uint64_t droppedLines() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace reelvane::api::middleware
