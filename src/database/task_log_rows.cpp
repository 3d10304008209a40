/*
 * Stores a task's log entries and reads them back in time order. Both statements list the same six
 * columns, and values are bound and read by position, so a change to a list must be carried into
 * the calls that follow it.
 */
#include "database/task_log_rows.h"

#include "database/column_codec.h"
#include "database/row_reader.h"

namespace reelvane::database {

Status insertTaskLog(Connection& conn, model::TaskLog& log) {
    if (auto st = log.BeforeCreate(); !st)
        return st;
    if (log.CreatedAt.at == decltype(log.CreatedAt.at){})
        log.CreatedAt = nowUtc();
    // The INSERT names the level column, so the table's own default of 'info' would not apply to
    // an empty level.
    if (log.Level.empty())
        log.Level = "info";
    auto st = conn.prepare("INSERT INTO task_logs (id, task_id, level, message, data, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?)");
    if (!st)
        return fail(st.error());
    st->bindText(1, log.ID)
        .bindText(2, log.TaskID)
        .bindText(3, log.Level)
        .bindText(4, log.Message)
        .bind(5, encodeJSONB(log.Data))
        .bind(6, log.CreatedAt);
    return st->run();
}

Result<std::vector<model::TaskLog>> readTaskLogs(Connection& conn, std::string_view taskId) {
    // julianday compares instants rather than text: 10:00+02:00 sorts before 09:00+00:00. Entries
    // with equal times fall back to rowid.
    auto st = conn.prepare("SELECT id, task_id, level, message, data, created_at FROM task_logs "
                           "WHERE task_id = ? ORDER BY julianday(created_at), rowid");
    if (!st)
        return fail(st.error());
    st->bindText(1, taskId);
    std::vector<model::TaskLog> out;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        RowReader r(*st, 0);
        model::TaskLog log;
        log.ID = r.text();
        log.TaskID = r.text();
        log.Level = r.text();
        log.Message = r.text();
        log.Data = r.decoded(decodeJSONB);
        log.CreatedAt = r.time();
        // Checked once all six fields are read; one unreadable field fails the whole call, and the
        // entries gathered so far are dropped.
        if (auto ok = r.status(); !ok)
            return fail(ok.error());
        out.push_back(std::move(log));
    }
}

} // namespace reelvane::database
