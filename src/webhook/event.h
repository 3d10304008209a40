#pragma once

#include <string>
#include <string_view>

namespace reelvane::webhook {

// The event names a target may ask for, as config.yaml and the settings page write them.
inline constexpr std::string_view kTaskCompleted = "task_completed";
inline constexpr std::string_view kTaskFailed = "task_failed";
inline constexpr std::string_view kBatchEnded = "batch_ended";
inline constexpr std::string_view kQueuePaused = "queue_paused";
// Sent only by the settings page's test button, whatever the target asks for.
inline constexpr std::string_view kTest = "test";

bool isKnownEvent(std::string_view name);
bool isKnownFormat(std::string_view format);

// Something a target may want to hear about. Fields a kind does not use stay empty.
struct Event {
    std::string name;
    // Task events.
    std::string taskId;
    std::string status;
    std::string prompt;
    std::string provider;
    std::string model;
    std::string error;
    std::string localFile;
    // Batch ends.
    std::string batchId;
    int total = 0;
    int completed = 0;
    int failed = 0;
    int cancelled = 0;
    // Queue pauses: why, when known.
    std::string reason;
};

} // namespace reelvane::webhook
