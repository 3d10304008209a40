#include "repository/queue_pause_repository.h"

#include "support/time_text.h"

namespace reelvane::repository {

using database::Statement;

Result<std::vector<QueuePauseRow>> QueuePauseRepository::List() {
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare("SELECT scope, reason FROM queue_pauses ORDER BY scope"));
    return st.collect([](const Statement& row) {
        return QueuePauseRow{row.columnText(0), row.columnText(1)};
    });
}

Status QueuePauseRepository::Set(std::string_view scope, std::string_view reason) {
    auto conn = db_->connect();
    Statement st =
        TRY(conn.prepare("INSERT INTO queue_pauses (scope, reason, created_at) VALUES (?, ?, ?) "
                         "ON CONFLICT (scope) DO UPDATE SET reason = excluded.reason"));
    return st.bindText(1, scope).bindText(2, reason).bind(3, nowUtc()).run();
}

Status QueuePauseRepository::Clear(std::string_view scope) {
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare("DELETE FROM queue_pauses WHERE scope = ?"));
    return st.bindText(1, scope).run();
}

} // namespace reelvane::repository
