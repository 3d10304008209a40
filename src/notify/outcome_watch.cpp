/*
 * Turns bus messages into notice events, giving none for messages the user need not hear about.
 * Batch ends and budget pauses are passed on each time, while task updates are compared with the
 * last status remembered for that task.
 */
#include "notify/outcome_watch.h"

#include "eventbus/bus_message.h"

namespace reelvane::notify {

std::optional<NoticeEvent> OutcomeWatch::observe(std::string_view messageJson) {
    const auto message = eventbus::readBusMessage(messageJson);
    if (!message)
        return std::nullopt;
    const std::string& type = message->type;

    if (type == kBatchFinishedType) {
        NoticeEvent e{.kind = NoticeEvent::Kind::BatchEnded};
        e.completed = message->number("completed");
        e.failed = message->number("failed");
        e.cancelled = message->number("cancelled");
        return e;
    }
    // A queue paused for another reason gives no event.
    if (type == "queue_paused" && message->text("reason") == "budget")
        return NoticeEvent{.kind = NoticeEvent::Kind::BudgetReached};
    if (type != "task_update")
        return std::nullopt;

    const std::string id = message->text("id");
    const std::string status = message->text("status");
    if (id.empty() || status.empty())
        return std::nullopt;
    // Remembers every status, not just final ones: completed, completed gives one event, but
    // failed, processing, failed gives two, so a retry that fails again is reported.
    auto [at, fresh] = lastStatus_.try_emplace(id, status);
    if (!fresh) {
        if (at->second == status)
            return std::nullopt;
        at->second = status;
    }
    if (status == "completed")
        return NoticeEvent{.kind = NoticeEvent::Kind::TaskCompleted, .taskId = id};
    if (status == "failed")
        return NoticeEvent{.kind = NoticeEvent::Kind::TaskFailed,
                           .taskId = id,
                           .error = message->text("errorMessage")};
    return std::nullopt;
}

} // namespace reelvane::notify
