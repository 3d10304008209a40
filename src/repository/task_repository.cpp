/*
 * Reads, updates and deletes single task rows and their logs, opening a connection from the shared
 * handle in each call. Single-task lookups join provider and model and end in readOne. Updates are
 * built by prepareTaskUpdate, so one statement both tests the guard and writes the row, and the
 * guarded calls learn from the connection's change count whether the row still met it.
 */
#include "repository/task_repository.h"

#include "database/task_log_rows.h"
#include "model/status.h"
#include "repository/task_sql.h"

#include <fmt/format.h>

namespace reelvane::repository {

using database::Connection;
using database::Statement;
using namespace task_sql;

namespace {

// Needs a statement whose values are already bound. A failed step passes on its own error, while
// an empty result becomes not found.
Result<model::Task> readOne(Statement& st) {
    auto row = st.step();
    if (!row)
        return fail(row.error());
    if (!*row)
        return fail(Error::notFound());
    return readRow(st, WithProvider | WithModel);
}

} // namespace

Status TaskRepository::Create(model::Task& task) {
    auto conn = db_->connect();
    return database::insertTask(conn, task);
}

Result<model::Task> TaskRepository::GetByID(std::string_view id) {
    // Built on the first call and reused afterwards; only the bound id varies.
    static const std::string sql = selectWithRelations() + " WHERE t.id = ? ORDER BY t.id LIMIT 1";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, id);
    return readOne(*st);
}

Result<model::Task> TaskRepository::GetByIDAndAPIKey(std::string_view id, std::string_view apiKey) {
    static const std::string sql =
        selectWithRelations() + " WHERE t.id = ? AND t.api_key = ? ORDER BY t.id LIMIT 1";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, id).bindText(2, apiKey);
    return readOne(*st);
}

Status TaskRepository::Update(std::string_view id, const TaskColumns& columns) {
    auto conn = db_->connect();
    // The empty guard adds no conditions, so the id alone selects the row.
    auto st = prepareTaskUpdate(conn, id, TaskGuard{}, columns);
    if (!st)
        return fail(st.error());
    return st->run();
}

Result<bool> TaskRepository::UpdateGuarded(std::string_view id, const TaskGuard& guard,
                                           const TaskColumns& columns) {
    auto conn = db_->connect();
    auto st = prepareTaskUpdate(conn, id, guard, columns);
    if (!st)
        return fail(st.error());
    if (auto done = st->run(); !done)
        return fail(done.error());
    // SQLite counts a matched row even when its values stay the same, so false means that no row
    // has this id or that the row failed the guard; the two look alike here.
    return conn.changes() > 0;
}

Result<bool> TaskRepository::ApplySubmissionAnswer(std::string_view id, std::int64_t attempt,
                                                   const TaskColumns& columns) {
    // An answer for attempt 2 that arrives after a retry has moved the row to attempt 3 matches
    // nothing and gives false.
    return UpdateGuarded(
        id, TaskGuard{{model::TaskStatus::Pending}, std::nullopt, std::nullopt, attempt}, columns);
}

Result<bool> TaskRepository::ResetForRetry(std::string_view id, std::string_view apiKey,
                                           std::int64_t attempt, std::vector<model::TaskLog> logs) {
    const TaskGuard guard{{model::TaskStatus::Failed, model::TaskStatus::Cancelled},
                          std::nullopt,
                          std::string(apiKey),
                          attempt};
    TaskColumns reset = retryReset(attempt);
    reset.insert_or_assign("status", model::TaskStatus::Pending);
    // retryReset already holds sent_at as null, and a plain insert would keep that null; the
    // assignment replaces it.
    reset.insert_or_assign("sent_at", nowUtc());
    auto conn = db_->connect();
    bool changed = false;
    auto done = conn.transaction([&]() -> Status {
        auto st = prepareTaskUpdate(conn, id, guard, reset);
        if (!st)
            return fail(st.error());
        if (auto ran = st->run(); !ran)
            return ran;
        // Read before the log inserts, which replace the connection's change count.
        changed = conn.changes() > 0;
        // An unmet guard ends in success with no logs stored, so the caller gets false and not an
        // error.
        if (!changed)
            return {};
        for (auto& log : logs) {
            log.TaskID = std::string(id);
            if (auto st = database::insertTaskLog(conn, log); !st)
                return st;
        }
        return {};
    });
    // Tested before the flag is returned, because changed may already be true when a log insert
    // fails.
    if (!done)
        return fail(done.error());
    return changed;
}

Status TaskRepository::AddLog(std::string_view taskId, model::TaskLog log) {
    log.TaskID = std::string(taskId);
    auto conn = db_->connect();
    return database::insertTaskLog(conn, log);
}

Result<std::vector<model::TaskLog>> TaskRepository::GetLogs(std::string_view taskId) {
    auto conn = db_->connect();
    return database::readTaskLogs(conn, taskId);
}

Status TaskRepository::Delete(std::string_view id, std::string_view apiKey) {
    auto conn = db_->connect();
    auto st = conn.prepare("DELETE FROM tasks WHERE id = ? AND api_key = ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, id).bindText(2, apiKey);
    if (auto done = st->run(); !done)
        return done;
    // An unknown id and another key's task both end here, with the same error.
    if (conn.changes() == 0)
        return fail(Error::notFound());
    return {};
}

Result<int64_t> TaskRepository::DeleteByAPIKey(std::string_view apiKey) {
    auto conn = db_->connect();
    auto st = conn.prepare("DELETE FROM tasks WHERE api_key = ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey);
    if (auto done = st->run(); !done)
        return fail(done.error());
    // Zero deleted rows is an ordinary result here, unlike in Delete.
    return conn.changes();
}

std::shared_ptr<TaskRepository> NewTaskRepository(std::shared_ptr<database::Database> db) {
    return std::make_shared<TaskRepository>(std::move(db));
}

} // namespace reelvane::repository
