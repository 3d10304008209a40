/*
 * Sums the recorded cost of tasks handed to a gateway, either per provider over three periods or
 * as one total since a given time. Both queries share the condition in charged, which names its
 * columns through the alias t, so each query must give its task source that alias.
 */
#include "repository/task_repository.h"

#include "model/status.h"

namespace reelvane::repository {

using database::Statement;

namespace {

// Handed to a gateway: accepted by it, or in the call that sends it.
constexpr std::string_view charged =
    "(t.external_task_id IS NOT NULL OR (t.status = 'pending' AND t.sent_at IS NOT NULL))";

} // namespace

// One pass over the key's tasks fills all three periods. A comparison yields 1 or 0, so summing it
// counts rows. With costs 500 and NULL today and 200 earlier this month, today gives 2 tasks, 1
// unknown, cost 500, and the month 3, 1 and 700.
Result<SpendReport> TaskRepository::GetSpend(std::string_view apiKey, const Timestamp& dayStart,
                                             const Timestamp& monthStart) {
    // Times are stored in UTC text, which sorts as the times do.
    static const std::string sql =
        "SELECT coalesce(p.name, ''), "
        "sum(w >= ?1), sum(w >= ?1 AND t.cost_micros IS NULL), "
        "coalesce(sum(CASE WHEN w >= ?1 THEN t.cost_micros END), 0), "
        "sum(w >= ?2), sum(w >= ?2 AND t.cost_micros IS NULL), "
        "coalesce(sum(CASE WHEN w >= ?2 THEN t.cost_micros END), 0), "
        "count(*), sum(t.cost_micros IS NULL), coalesce(sum(t.cost_micros), 0) "
        "FROM (SELECT *, coalesce(sent_at, created_at) AS w FROM tasks WHERE api_key = ?3) t "
        "LEFT JOIN providers p ON p.id = t.provider_id WHERE " +
        std::string(charged) + " GROUP BY t.provider_id ORDER BY 1";
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(sql));
    st.bind(1, dayStart).bind(2, monthStart).bindText(3, apiKey);
    SpendReport out;
    TRY(st.forEachRow([&](const Statement& row) {
        const std::string name = row.columnText(0);
        // Each period takes three adjacent columns in the order tasks, unknown, cost, starting at
        // 1, 4 and 7; a change to the select list must keep this layout.
        const auto period = [&](int first) {
            return ProviderSpend{name, row.columnInt(first), row.columnInt(first + 1),
                                 row.columnInt(first + 2)};
        };
        if (auto today = period(1); today.Tasks > 0)
            out.Today.push_back(std::move(today));
        if (auto month = period(4); month.Tasks > 0)
            out.Month.push_back(std::move(month));
        // Needs no zero test, since a group exists only when it has at least one task.
        out.All.push_back(period(7));
    }));
    return out;
}

// A null sent_at never meets the comparison, so such tasks are left out. Null costs are skipped by
// the sum, and coalesce turns an empty sum into 0.
Result<int64_t> TaskRepository::GetSpentSince(const Timestamp& since) {
    static const std::string sql =
        "SELECT coalesce(sum(t.cost_micros), 0) FROM tasks t WHERE t.sent_at >= ? AND " +
        std::string(charged);
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(sql));
    st.bind(1, since);
    return st.scalarInt();
}

} // namespace reelvane::repository
