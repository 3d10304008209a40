/*
 * Reads, upserts and deletes the rows of queue_pauses, one per scope; each method opens its own
 * connection and hands database errors back to the caller.
 */
#include "repository/queue_pause_repository.h"

#include "support/time_text.h"

namespace reelvane::repository {

Result<std::vector<QueuePauseRow>> QueuePauseRepository::List() {
    auto conn = db_->connect();
    // The empty scope sorts before any other, so a pause of the whole queue comes first.
    auto st = conn.prepare("SELECT scope, reason FROM queue_pauses ORDER BY scope");
    if (!st)
        return fail(st.error());
    std::vector<QueuePauseRow> rows;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return rows;
        rows.push_back({st->columnText(0), st->columnText(1)});
    }
}

Status QueuePauseRepository::Set(std::string_view scope, std::string_view reason) {
    auto conn = db_->connect();
    // On a conflict only the reason changes: a scope paused at 10:00 and again at 11:00 keeps
    // 10:00 as created_at.
    auto st = conn.prepare("INSERT INTO queue_pauses (scope, reason, created_at) VALUES (?, ?, ?) "
                           "ON CONFLICT (scope) DO UPDATE SET reason = excluded.reason");
    if (!st)
        return fail(st.error());
    st->bindText(1, scope).bindText(2, reason).bind(3, nowUtc());
    return st->run();
}

Status QueuePauseRepository::Clear(std::string_view scope) {
    auto conn = db_->connect();
    // Clearing a scope that has no row deletes nothing, which SQL does not treat as an error.
    auto st = conn.prepare("DELETE FROM queue_pauses WHERE scope = ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, scope);
    return st->run();
}

} // namespace reelvane::repository
