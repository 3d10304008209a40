#pragma once

#include "notify/notice.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace reelvane::notify {

// The type of the message that tells a batch has ended.
inline constexpr std::string_view kBatchFinishedType = "batch_finished";

// Turns the bus messages, in order, into notice events: a task that reaches "completed" or
// "failed" (once per time it gets there: the later message of its download is no new event), and
// every batch end, and the queue pausing itself at the daily budget. Cancelled tasks are the
// user's own doing and raise nothing.
class OutcomeWatch {
public:
    std::optional<NoticeEvent> observe(std::string_view messageJson);

private:
    std::map<std::string, std::string, std::less<>> lastStatus_;
};

} // namespace reelvane::notify
