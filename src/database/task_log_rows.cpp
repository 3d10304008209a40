#include "database/task_log_rows.h"

#include "database/column_codec.h"
#include "database/row_reader.h"

namespace reelvane::database {

Status insertTaskLog(Connection& conn, model::TaskLog& log) {
    TRY(log.BeforeCreate());
    if (log.CreatedAt.at == decltype(log.CreatedAt.at){})
        log.CreatedAt = nowUtc();
    if (log.Level.empty())
        log.Level = "info";
    auto st =
        TRY(conn.prepare("INSERT INTO task_logs (id, task_id, level, message, data, created_at) "
                         "VALUES (?, ?, ?, ?, ?, ?)"));
    st.bindText(1, log.ID)
        .bindText(2, log.TaskID)
        .bindText(3, log.Level)
        .bindText(4, log.Message)
        .bind(5, encodeJSONB(log.Data))
        .bind(6, log.CreatedAt);
    return st.run();
}

Result<std::vector<model::TaskLog>> readTaskLogs(Connection& conn, std::string_view taskId) {
    auto st =
        TRY(conn.prepare("SELECT id, task_id, level, message, data, created_at FROM task_logs "
                         "WHERE task_id = ? ORDER BY julianday(created_at), rowid"));
    st.bindText(1, taskId);
    return st.collect([](const Statement& row) -> Result<model::TaskLog> {
        RowReader r(row, 0);
        model::TaskLog log;
        log.ID = r.text();
        log.TaskID = r.text();
        log.Level = r.text();
        log.Message = r.text();
        log.Data = r.decoded(decodeJSONB);
        log.CreatedAt = r.time();
        TRY(r.status());
        return log;
    });
}

} // namespace reelvane::database
