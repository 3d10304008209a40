#include "repository/task_repository.h"

#include "database/task_search.h"
#include "model/status.h"
#include "model/tags.h"
#include "repository/prompt_search.h"
#include "repository/task_sql.h"

#include <fmt/format.h>

#include <algorithm>

namespace reelvane::repository {

using database::Connection;
using database::Statement;
using namespace task_sql;

namespace {

// The row ids of every task whose prompt holds the search text, in ascending order.
Result<std::vector<int64_t>> matchingRowids(Connection& conn, const IndexedSearch& search) {
    Statement st = TRY(conn.prepare(
        search.confirm ? "SELECT f.rowid FROM " + std::string(searchedTasks) +
                             " WHERE f.tasks_fts MATCH ? AND t.prompt LIKE ? ESCAPE '\\'"
                       : std::string("SELECT rowid FROM tasks_fts WHERE tasks_fts MATCH ?")));
    st.bindText(1, search.match);
    if (search.confirm)
        st.bindText(2, *search.confirm);
    std::vector<int64_t> ids =
        TRY(st.collect([](const Statement& row) { return row.columnInt(0); }));
    if (!std::ranges::is_sorted(ids))
        std::ranges::sort(ids);
    return ids;
}

Result<int64_t> countedTasks(Connection& conn, std::string_view apiKey) {
    Statement st = TRY(conn.prepare(
        apiKey.empty() ? "SELECT coalesce(sum(n), 0) FROM task_counts"
                       : "SELECT coalesce(sum(n), 0) FROM task_counts WHERE api_key = ?"));
    if (!apiKey.empty())
        st.bindText(1, apiKey);
    return st.scalarInt();
}

// One page of a key's tasks among `matches`, newest first: the key's tasks are walked newest first
// through the (api_key, created_at) index, which holds the row ids, until the page is full.
Result<std::vector<model::Task>> pageByWalk(Connection& conn, std::string_view apiKey,
                                            const std::vector<int64_t>& matches, int limit,
                                            int offset) {
    Statement walk =
        TRY(conn.prepare("SELECT rowid FROM tasks WHERE api_key = ? ORDER BY created_at DESC"));
    walk.bindText(1, apiKey);
    std::vector<int64_t> page;
    int skipped = 0;
    if (limit > 0) {
        TRY(walk.forEachRow([&](const Statement& row) {
            const int64_t id = row.columnInt(0);
            if (!std::ranges::binary_search(matches, id))
                return true;
            if (skipped < offset)
                ++skipped;
            else
                page.push_back(id);
            return int(page.size()) < limit;
        }));
    }
    if (page.empty())
        return std::vector<model::Task>{};
    std::string sql = selectWithRelations() + " WHERE t.rowid IN (?";
    for (std::size_t i = 1; i < page.size(); ++i)
        sql += ", ?";
    sql += ") ORDER BY t.created_at DESC";
    Statement st = TRY(conn.prepare(sql));
    for (std::size_t i = 0; i < page.size(); ++i)
        st.bindInt(int(i + 1), page[i]);
    return readAll(st, WithProvider | WithModel);
}

} // namespace

Result<bool> TaskRepository::searchIndexed(Connection& conn) {
    int known = searchIndex_.load();
    if (known < 0) {
        known = TRY(database::hasTaskSearch(conn)) ? 1 : 0;
        searchIndex_.store(known);
    }
    return known == 1;
}

Result<bool> TaskRepository::useSearchIndex(Connection& conn, std::string_view search) {
    // LIKE ends the text at a NUL, which instr() compares like any other character.
    if (search.empty() || search.find('\0') != std::string_view::npos)
        return false;
    return searchIndexed(conn);
}

Result<TaskList> TaskRepository::List(std::string_view apiKey, std::string_view providerName,
                                      std::string_view status, int limit, int offset,
                                      std::string_view search, const LibraryFilter& library) {
    auto conn = db_->connect();
    Filter f;
    const bool viaIndex = TRY(useSearchIndex(conn, search));
    const std::optional<IndexedSearch> via = TRY(planSearch(conn, search, viaIndex));
    std::string_view from = addSearch(f, search, via ? &*via : nullptr);
    std::string_view order = "t.created_at";
    const std::string tagKey = model::tagKey(library.tag);
    // Without a search the key's rows of that tag drive the query, already newest first.
    const bool byTagRows = !library.tag.empty() && search.empty() && !apiKey.empty();
    if (!library.tag.empty()) {
        if (byTagRows) {
            from = taggedTasks;
            order = "g.created_at";
            f.add("g.api_key = ?", apiKey);
            f.add("g.tag_key = ?", tagKey);
        } else {
            f.add("t.id IN (SELECT task_id FROM task_tags WHERE tag_key = ?)", tagKey);
        }
    }
    if (library.starredOnly)
        f.addFixed("t.starred = 1");
    if (!apiKey.empty() && !byTagRows)
        f.add("t.api_key = ?", apiKey);
    if (!providerName.empty())
        f.add(providerNameCondition, providerName);
    if (!status.empty())
        f.add("t.status = ?", status);
    if (limit <= 0)
        limit = 50;
    limit = std::min(limit, 100);
    offset = std::max(offset, 0);

    TaskList out;
    std::optional<int64_t> knownTotal;
    if (viaIndex && providerName.empty() && status.empty() && !apiKey.empty() &&
        !library.active()) {
        // A common word matches a large share of the tasks, and counting or sorting those rows one
        // by one is what makes such a search slow. When the key owns every task, the index alone
        // gives the total, and a walk over the key's newest tasks fills the page after a few rows.
        const int64_t keyTasks = TRY(countedTasks(conn, apiKey));
        const int64_t allTasks = TRY(countedTasks(conn, ""));
        if (keyTasks == allTasks) {
            const std::vector<int64_t> matches = TRY(matchingRowids(conn, *via));
            const auto total = int64_t(matches.size());
            knownTotal = total;
            if (offset >= total) {
                out.Total = total;
                return out;
            }
            // The walk reads about (offset + limit) * keyTasks / total index entries; looking up
            // every match costs several times more per row.
            if (double(offset + limit) * double(keyTasks) / double(total) < 4.0 * double(total)) {
                out.Tasks = TRY(pageByWalk(conn, apiKey, matches, limit, offset));
                out.Total = total;
                return out;
            }
        }
    }
    if (knownTotal) {
        out.Total = *knownTotal;
    } else {
        // Without a search every condition is a column of the per-key counts, which answer at once;
        // a tag alone is counted by its rows.
        const bool tagOnly =
            byTagRows && providerName.empty() && status.empty() && !library.starredOnly;
        const std::string sql =
            tagOnly ? "SELECT count(*) FROM task_tags g" + f.where
            : search.empty() && !library.active()
                ? "SELECT coalesce(sum(t.n), 0) FROM task_counts t" + f.where
                : fmt::format("SELECT count(*) FROM {}{}", from, f.where);
        Statement count = TRY(conn.prepare(sql));
        f.bindTo(count);
        out.Total = TRY(count.scalarInt());
    }

    Statement st = TRY(conn.prepare(fmt::format("{}{} ORDER BY {} DESC LIMIT ? OFFSET ?",
                                                selectWithRelations(from), f.where, order)));
    f.bindTo(st);
    const int next = int(f.args.size()) + 1;
    st.bindInt(next, limit).bindInt(next + 1, offset);
    out.Tasks = TRY(readAll(st, WithProvider | WithModel));
    return out;
}

Stats TaskRepository::GetStatsByAPIKey(std::string_view apiKey, std::string_view providerName) {
    // The per-key counts hold a row per (provider, status, download status) group.
    Filter f;
    f.add("t.api_key = ?", apiKey);
    if (!providerName.empty())
        f.add(providerNameCondition, providerName);
    const std::string sql = "SELECT t.status, t.download_status, sum(t.n) FROM task_counts t" +
                            f.where + " GROUP BY t.status, t.download_status";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return {};
    f.bindTo(*st);
    Stats counted;
    const auto done = st->forEachRow([&](const Statement& row) {
        const std::string status = row.columnText(0);
        const int64_t n = row.columnInt(2);
        counted.Total += n;
        if (status == model::TaskStatus::Pending)
            counted.Pending += n;
        else if (status == model::TaskStatus::Submitted || status == model::TaskStatus::Processing)
            counted.Processing += n;
        else if (status == model::TaskStatus::Completed)
            counted.Completed += n;
        else if (status == model::TaskStatus::Failed)
            counted.Failed += n;
        else if (status == model::TaskStatus::Cancelled)
            counted.Cancelled += n;
        else if (status == model::TaskStatus::Queued)
            counted.Queued += n;
        if (row.columnText(1) == model::DownloadStatus::Completed)
            counted.Downloaded += n;
    });
    return done ? counted : Stats{};
}

} // namespace reelvane::repository
