#include "database/task_search.h"

#include "support/logger.h"

namespace reelvane::database {

namespace {

// External content: the index keeps no copy of the prompts and finds its rows by the tasks'
// rowid. A VACUUM may renumber those rowids (tasks has no INTEGER PRIMARY KEY): rebuild the index
// after one with INSERT INTO tasks_fts(tasks_fts) VALUES('rebuild').
constexpr std::string_view createIndex =
    "CREATE VIRTUAL TABLE tasks_fts USING fts5(prompt, content='tasks', content_rowid='rowid', "
    "tokenize='trigram')";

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

Result<bool> hasTaskSearch(Connection& conn) {
    return TRY(conn.prepare(
                   "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tasks_fts'"))
        .step();
}

Status migrateTaskSearch(Connection& conn) {
    if (!TRY(hasTaskSearch(conn))) {
        if (auto st = conn.exec(createIndex); !st) {
            // Only a missing module or tokenizer is expected here; the search then uses LIKE.
            log::warn("SQLite 不支持 FTS5 trigram 全文索引，搜索将逐行匹配",
                      {{"error", st.error()}});
            return {};
        }
        TRY(conn.exec(buildIndex));
    }
    return conn.exec(createTriggers);
}

} // namespace reelvane::database
