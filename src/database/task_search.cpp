#include "database/task_search.h"

#include "database/gram_tokenizer.h"

#include "support/logger.h"

#include <optional>
#include <string>

namespace reelvane::database {

namespace {

// External content: the index keeps no copy of the prompts and finds its rows by the tasks'
// rowid. A VACUUM may renumber those rowids (tasks has no INTEGER PRIMARY KEY): rebuild the index
// after one with INSERT INTO tasks_fts(tasks_fts) VALUES('rebuild'). Only whether a row holds a
// token is kept (no positions, no sizes): a search of three or more characters narrows the rows
// down by its pairs and LIKE has the last word, so positions would only add weight.
constexpr std::string_view createIndex =
    "CREATE VIRTUAL TABLE tasks_fts USING fts5(prompt, content='tasks', content_rowid='rowid', "
    "tokenize='reelvane_grams', detail='none', columnsize=0)";

// What an earlier version built: an index of three-character pieces, which no search uses now.
constexpr std::string_view dropOldIndex = R"sql(
DROP TRIGGER IF EXISTS tasks_fts_insert;
DROP TRIGGER IF EXISTS tasks_fts_delete;
DROP TRIGGER IF EXISTS tasks_fts_update;
DROP TABLE tasks_fts;
)sql";

constexpr std::string_view buildIndex = "INSERT INTO tasks_fts(tasks_fts) VALUES('rebuild')";

constexpr std::string_view createTriggers = R"sql(
CREATE TRIGGER IF NOT EXISTS tasks_fts_insert AFTER INSERT ON tasks BEGIN
    INSERT INTO tasks_fts (rowid, prompt) VALUES (NEW.rowid, NEW.prompt);
END;
CREATE TRIGGER IF NOT EXISTS tasks_fts_delete AFTER DELETE ON tasks BEGIN
    INSERT INTO tasks_fts (tasks_fts, rowid, prompt) VALUES ('delete', OLD.rowid, OLD.prompt);
END;
CREATE TRIGGER IF NOT EXISTS tasks_fts_update AFTER UPDATE OF prompt ON tasks
WHEN OLD.prompt IS NOT NEW.prompt BEGIN
    INSERT INTO tasks_fts (tasks_fts, rowid, prompt) VALUES ('delete', OLD.rowid, OLD.prompt);
    INSERT INTO tasks_fts (rowid, prompt) VALUES (NEW.rowid, NEW.prompt);
END;
)sql";

} // namespace

namespace {

// The statement that created tasks_fts; none when there is no such table.
Result<std::optional<std::string>> indexDefinition(Connection& conn) {
    auto st =
        conn.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'tasks_fts'");
    if (!st)
        return fail(st.error());
    auto row = st->step();
    if (!row)
        return fail(row.error());
    if (!*row)
        return std::optional<std::string>();
    return st->columnText(0);
}

} // namespace

Result<bool> hasTaskSearch(Connection& conn) {
    auto sql = indexDefinition(conn);
    if (!sql)
        return fail(sql.error());
    return *sql && (*sql)->find(kGramTokenizer) != std::string::npos;
}

Status migrateTaskSearch(Connection& conn) {
    auto sql = indexDefinition(conn);
    if (!sql)
        return fail(sql.error());
    if (*sql && (*sql)->find(kGramTokenizer) != std::string::npos)
        return conn.exec(createTriggers);
    if (*sql)
        if (auto st = conn.exec(dropOldIndex); !st)
            return st;
    if (auto st = conn.exec(createIndex); !st) {
        // Only a missing FTS5 is expected here; the search then reads every prompt.
        log::warn("SQLite 不支持 FTS5 全文索引，搜索将逐行匹配", {{"error", st.error()}});
        return {};
    }
    if (auto st = conn.exec(buildIndex); !st)
        return st;
    return conn.exec(createTriggers);
}

} // namespace reelvane::database
