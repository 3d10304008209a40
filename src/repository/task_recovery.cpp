#include "repository/task_repository.h"

#include "database/provider_rows.h"
#include "repository/task_sql.h"

#include <fmt/format.h>

namespace reelvane::repository {

using database::Connection;
using database::Statement;
using namespace task_sql;

namespace {

const std::string& selectWithProvider() {
    static const std::string sql =
        fmt::format("SELECT {}, {} FROM tasks t LEFT JOIN providers p ON p.id = t.provider_id",
                    database::taskColumnList("t"), database::providerColumnList("p"));
    return sql;
}

// One page of tasks meeting `where`, in row order, after `after`. `columns` are read as tasks
// (with the provider when `relations` says so) and the row id is the column after them. Each page
// starts where the last one ended in the table itself, so a walk over a large backlog never
// sorts it and every page is a short statement. The conditions must keep the status indexes out
// (a unary +): through them SQLite would gather and sort every remaining match for each page.
Result<TaskPage> readPage(Connection& conn, std::string_view columns, std::string_view joins,
                          std::string_view where, int keyColumn, int relations,
                          const std::optional<TaskCursor>& after, int limit) {
    const std::string sql = fmt::format(
        "SELECT {}, t.rowid FROM tasks t {} WHERE {} AND t.rowid > ?1 ORDER BY t.rowid LIMIT ?2",
        columns, joins, where);
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindInt(1, after ? after->sortKey : 0).bindInt(2, limit);
    TaskPage page;
    std::optional<TaskCursor> last;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            break;
        auto task = readRow(*st, relations);
        if (!task)
            return fail(task.error());
        last = TaskCursor{st->columnInt(keyColumn), task->ID};
        page.Tasks.push_back(std::move(*task));
    }
    if (int(page.Tasks.size()) == limit)
        page.Next = std::move(last);
    return page;
}

} // namespace

// Times are compared as time points, not as texts: rows written under different zone offsets
// still come in time order. SQLite sorts nulls first.
Result<std::vector<model::Task>> TaskRepository::GetPendingTasks(int limit) {
    static const std::string sql =
        selectWithProvider() +
        " WHERE t.status IN ('submitted', 'processing') AND t.external_task_id IS NOT NULL"
        " ORDER BY julianday(t.last_poll_at) LIMIT ?";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindInt(1, limit);
    return readAll(*st, WithProvider);
}

Result<std::vector<model::Task>> TaskRepository::GetDownloadPendingTasks(int limit) {
    static const std::string sql =
        fmt::format("SELECT {} FROM tasks t WHERE t.status = 'completed'"
                    " AND t.download_status IN ('pending', 'downloading')"
                    " AND t.video_url IS NOT NULL ORDER BY julianday(t.completed_at) LIMIT ?",
                    database::taskColumnList("t"));
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindInt(1, limit);
    return readAll(*st, None);
}

Result<TaskPage> TaskRepository::GetPendingTasksPage(const std::optional<TaskCursor>& after,
                                                     int limit) {
    static const std::string columns =
        fmt::format("{}, {}", database::taskColumnList("t"), database::providerColumnList("p"));
    auto conn = db_->connect();
    return readPage(conn, columns, "LEFT JOIN providers p ON p.id = t.provider_id",
                    "+t.status IN ('submitted', 'processing') AND t.external_task_id IS NOT NULL",
                    modelFirst, WithProvider, after, limit);
}

Result<TaskPage> TaskRepository::GetDownloadPendingTasksPage(const std::optional<TaskCursor>& after,
                                                             int limit) {
    static const std::string columns = database::taskColumnList("t");
    auto conn = db_->connect();
    return readPage(conn, columns, "",
                    "+t.status = 'completed' AND +t.download_status IN ('pending', 'downloading')"
                    " AND t.video_url IS NOT NULL",
                    providerFirst, None, after, limit);
}

// updated_at is always written in UTC, so its text sorts in time order and the index on
// (status, updated_at) answers this without visiting other rows.
Result<std::vector<std::string>> TaskRepository::GetSilentInFlightTasks(const Timestamp& before,
                                                                        int limit) {
    auto conn = db_->connect();
    auto st = conn.prepare("SELECT t.id FROM tasks t WHERE t.status IN ('submitted', 'processing')"
                           " AND t.updated_at < ? AND t.external_task_id IS NOT NULL"
                           " ORDER BY t.updated_at LIMIT ?");
    if (!st)
        return fail(st.error());
    st->bind(1, before).bindInt(2, limit);
    std::vector<std::string> ids;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return ids;
        ids.push_back(st->columnText(0));
    }
}

Result<int64_t> TaskRepository::FailInterruptedSubmissions(const Timestamp& before,
                                                           std::string_view message, int limit) {
    auto conn = db_->connect();
    auto st = conn.prepare("UPDATE tasks SET status = 'failed', error_message = ?, "
                           "completed_at = ?, updated_at = ? WHERE rowid IN (SELECT rowid FROM "
                           "tasks WHERE status = 'pending' AND updated_at < ? LIMIT ?)");
    if (!st)
        return fail(st.error());
    const Timestamp now = nowUtc();
    st->bindText(1, message).bind(2, nowLocal()).bind(3, now).bind(4, before).bindInt(5, limit);
    if (auto done = st->run(); !done)
        return fail(done.error());
    return conn.changes();
}

} // namespace reelvane::repository
