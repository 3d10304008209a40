#pragma once

#include "support/error.h"

#include <string>
#include <string_view>

// The payload of "task:poll" and "task:download" jobs: {"taskId":"<local task id>"}.
namespace reelvane::queue {

struct PollPayload {
    std::string TaskID;
};

struct DownloadPayload {
    std::string TaskID;
};

std::string encodePayload(const PollPayload& payload);
std::string encodePayload(const DownloadPayload& payload);

// Fails on text that is not a JSON object or whose `taskId` is not a string. A missing `taskId`
// reads as an empty id; other keys are ignored.
Result<PollPayload> decodePollPayload(std::string_view bytes);
Result<DownloadPayload> decodeDownloadPayload(std::string_view bytes);

} // namespace reelvane::queue
