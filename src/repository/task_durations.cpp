#include "repository/task_repository.h"

namespace reelvane::repository {

// Measured from the hand-over to the gateway, so that time spent waiting in the queue does not
// count. One short index-backed query per model (idx_tasks_api_key_model_completed): the catalogue has
// a handful of models, so the cost does not grow with the number of tasks. completed_at carries
// the local offset of its writer, so its text sorts in time order as long as that offset stays.
Result<std::vector<CompletionDurations>>
TaskRepository::GetCompletionDurations(std::string_view apiKey, int perModel) {
    auto conn = db_->connect();
    auto models = conn.prepare("SELECT m.id, m.name, p.name FROM models m "
                               "JOIN providers p ON p.id = m.provider_id ORDER BY p.name, m.name");
    if (!models)
        return fail(models.error());
    struct ModelRow {
        std::string id;
        CompletionDurations out;
    };
    std::vector<ModelRow> rows;
    while (true) {
        auto step = models->step();
        if (!step)
            return fail(step.error());
        if (!*step)
            break;
        rows.push_back({models->columnText(0), {models->columnText(2), models->columnText(1), {}}});
    }

    std::vector<CompletionDurations> out;
    out.reserve(rows.size());
    for (auto& [id, durations] : rows) {
        auto st = conn.prepare(
            "SELECT CAST(round((julianday(t.completed_at) - "
            "julianday(coalesce(t.sent_at, t.created_at))) * 86400000) "
            "AS INTEGER) FROM tasks t WHERE t.api_key = ? AND t.model_id = ? "
            "AND t.status = 'completed' AND t.completed_at IS NOT NULL "
            "ORDER BY t.completed_at DESC LIMIT ?");
        if (!st)
            return fail(st.error());
        st->bindText(1, apiKey).bindText(2, id).bindInt(3, perModel);
        while (true) {
            auto step = st->step();
            if (!step)
                return fail(step.error());
            if (!*step)
                break;
            // An unreadable time gives null; a clock set back gives a negative span. Neither
            // measures anything.
            if (st->isNull(0) || st->columnInt(0) < 0)
                continue;
            durations.Seconds.push_back(double(st->columnInt(0)) / 1000.0);
        }
        out.push_back(std::move(durations));
    }
    return out;
}

} // namespace reelvane::repository
