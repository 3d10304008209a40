#include "repository/task_repository.h"

namespace reelvane::repository {

// The per-key counts answer without visiting the tasks; tasks that lack an external id or a
// video address are counted too, which only matters for pacing.
Result<Backlog> TaskRepository::CountBacklog() {
    auto conn = db_->connect();
    auto st = conn.prepare(
        "SELECT coalesce(sum(CASE WHEN status IN ('submitted', 'processing') THEN n END), 0), "
        "coalesce(sum(CASE WHEN status = 'completed' AND download_status IN ('pending', "
        "'downloading') THEN n END), 0) FROM task_counts");
    if (!st)
        return fail(st.error());
    auto row = st->step();
    if (!row)
        return fail(row.error());
    if (!*row)
        return Backlog{};
    return Backlog{st->columnInt(0), st->columnInt(1)};
}

} // namespace reelvane::repository
