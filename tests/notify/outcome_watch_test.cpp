/*
 * Feeds JSON messages to one OutcomeWatch and checks which of them yield a notice event. A helper
 * builds the task messages, another turns the optional event into a short text, and a table pairs
 * each message with the text expected for it.
 */
#include "notify/outcome_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace reelvane::notify;

namespace {

// Values are pasted in without JSON escaping, so they must hold no quotes or backslashes. An empty
// error leaves the errorMessage key out.
std::string update(const std::string& id, const std::string& status,
                   const std::string& download = "pending", const std::string& error = "") {
    std::string m = R"({"type":"task_update","data":{"id":")" + id + R"(","status":")" + status +
                    R"(","progress":0,"downloadStatus":")" + download + "\"";
    if (!error.empty())
        m += R"(,"errorMessage":")" + error + "\"";
    return m + R"(,"updatedAt":"2025-01-01T00:00:00+08:00"}})";
}

// "-" stands for no event, so a row can expect silence too. A batch reads
// completed/failed/cancelled, as in 1/1/1.
std::string describe(const std::optional<NoticeEvent>& e) {
    if (!e)
        return "-";
    switch (e->kind) {
    case NoticeEvent::Kind::TaskCompleted:
        return "completed " + e->taskId;
    case NoticeEvent::Kind::TaskFailed:
        return "failed " + e->taskId + " " + e->error;
    case NoticeEvent::Kind::BatchEnded:
        return "batch " + std::to_string(e->completed) + "/" + std::to_string(e->failed) + "/" +
               std::to_string(e->cancelled);
    case NoticeEvent::Kind::BudgetReached:
        return "budget";
    }
    return "?";
}

} // namespace

TEST(OutcomeWatch, EachArrivalAtAnEndIsOneEvent) {
    OutcomeWatch watch;
    // The rows share one watch and run from top to bottom, so their order matters: b fails,
    // returns to pending and then counts as a new arrival when it completes. The closing rows must
    // stay silent: a pause by the user, an unknown type, text that is not JSON, a task without an
    // id.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {update("a", "submitted"), "-"},
        {update("a", "processing"), "-"},
        {update("a", "processing"), "-"},
        {update("a", "completed"), "completed a"},
        {update("a", "completed", "completed"), "-"}, // its download: no second notice
        {update("b", "failed", "pending", "内容违规"), "failed b 内容违规"},
        {update("b", "pending"), "-"}, // retried
        {update("b", "completed"), "completed b"},
        {update("c", "cancelled"), "-"},
        {R"({"type":"batch_finished","data":{"batchId":"batch-1","total":3,"completed":1,"failed":1,"cancelled":1}})",
         "batch 1/1/1"},
        {R"({"type":"queue_paused","data":{"reason":"budget","message":"已达今日预算","paused":true}})",
         "budget"},
        {R"({"type":"queue_paused","data":{"reason":"user","paused":true}})", "-"},
        {R"({"type":"something_new","data":{"id":"d","status":"completed"}})", "-"},
        {"not json", "-"},
        {R"({"type":"task_update","data":{"status":"completed"}})", "-"},
    };
    for (const auto& [message, want] : steps)
        EXPECT_EQ(describe(watch.observe(message)), want) << message;
}
