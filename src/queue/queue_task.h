#pragma once

#include <chrono>
#include <string>

namespace reelvane::queue {

// Names a job's kind; the handler bound to it decides what the job does.
using TaskType = std::string;

inline constexpr const char* TaskTypePoll = "task:poll";
inline constexpr const char* TaskTypeDownload = "task:download";

// One job. The payload is opaque to the queue; only the handler reads it.
struct QueueTask {
    TaskType Type;
    std::string Payload;
    // On the monotonic clock, so a change of the wall clock does not move the job.
    std::chrono::steady_clock::time_point ProcessAt{};
};

} // namespace reelvane::queue
