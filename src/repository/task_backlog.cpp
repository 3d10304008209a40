#include "repository/task_repository.h"

namespace reelvane::repository {

// The per-key counts answer without visiting the tasks; tasks that lack an external id or a
// video address are counted too, which only matters for pacing.
Result<Backlog> TaskRepository::CountBacklog() {
    auto conn = db_->connect();
    database::Statement st = TRY(conn.prepare(
        "SELECT coalesce(sum(CASE WHEN status IN ('submitted', 'processing') THEN n END), 0), "
        "coalesce(sum(CASE WHEN status = 'completed' AND download_status IN ('pending', "
        "'downloading') THEN n END), 0) FROM task_counts"));
    Backlog backlog;
    TRY(st.forEachRow([&](const database::Statement& row) {
        backlog = Backlog{row.columnInt(0), row.columnInt(1)};
        return false;
    }));
    return backlog;
}

} // namespace reelvane::repository
