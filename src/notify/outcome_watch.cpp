#include "notify/outcome_watch.h"

#include <boost/json.hpp>

namespace reelvane::notify {

namespace json = boost::json;

namespace {

std::string textAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

int numberAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_int64() ? static_cast<int>(v->get_int64()) : 0;
}

} // namespace

std::optional<NoticeEvent> OutcomeWatch::observe(std::string_view messageJson) {
    boost::system::error_code ec;
    const json::value doc = json::parse(messageJson, ec);
    if (ec || !doc.is_object())
        return std::nullopt;
    const auto& message = doc.get_object();
    const auto* dataValue = message.if_contains("data");
    if (!dataValue || !dataValue->is_object())
        return std::nullopt;
    const auto& data = dataValue->get_object();
    const std::string type = textAt(message, "type");

    if (type == kBatchFinishedType) {
        NoticeEvent e{.kind = NoticeEvent::Kind::BatchEnded};
        e.completed = numberAt(data, "completed");
        e.failed = numberAt(data, "failed");
        e.cancelled = numberAt(data, "cancelled");
        return e;
    }
    if (type == "queue_paused" && textAt(data, "reason") == "budget")
        return NoticeEvent{.kind = NoticeEvent::Kind::BudgetReached};
    if (type != "task_update")
        return std::nullopt;

    const std::string id = textAt(data, "id");
    const std::string status = textAt(data, "status");
    if (id.empty() || status.empty())
        return std::nullopt;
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
                           .error = textAt(data, "errorMessage")};
    return std::nullopt;
}

} // namespace reelvane::notify
