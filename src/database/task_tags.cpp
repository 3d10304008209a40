#include "database/task_tags.h"

#include "database/derived_table.h"

namespace reelvane::database {

namespace {

// The tags column is written as bytes; the JSON functions of this SQLite refuse blobs, hence the
// casts. lower() folds ASCII letters only, as the program's own tag rules do.
constexpr std::string_view createTable = R"sql(
CREATE TABLE task_tags (
    api_key TEXT NOT NULL,
    tag_key TEXT NOT NULL,
    created_at TEXT NOT NULL,
    task_id TEXT NOT NULL,
    tag TEXT NOT NULL,
    PRIMARY KEY (api_key, tag_key, created_at, task_id)
) WITHOUT ROWID;
CREATE INDEX idx_task_tags_task_id ON task_tags(task_id);
INSERT OR IGNORE INTO task_tags (api_key, tag_key, created_at, task_id, tag)
    SELECT t.api_key, lower(j.value), coalesce(t.created_at, ''), t.id, j.value
    FROM tasks t, json_each(CASE WHEN json_valid(CAST(t.tags AS TEXT))
                                 THEN CAST(t.tags AS TEXT) ELSE '[]' END) j
    WHERE j.type = 'text';
)sql";

constexpr std::string_view createTriggers = R"sql(
CREATE TRIGGER IF NOT EXISTS task_tags_insert AFTER INSERT ON tasks
WHEN json_valid(CAST(NEW.tags AS TEXT)) BEGIN
    INSERT OR IGNORE INTO task_tags (api_key, tag_key, created_at, task_id, tag)
        SELECT NEW.api_key, lower(j.value), coalesce(NEW.created_at, ''), NEW.id, j.value
        FROM json_each(CAST(NEW.tags AS TEXT)) j WHERE j.type = 'text';
END;
CREATE TRIGGER IF NOT EXISTS task_tags_delete AFTER DELETE ON tasks BEGIN
    DELETE FROM task_tags WHERE task_id = OLD.id;
END;
CREATE TRIGGER IF NOT EXISTS task_tags_update AFTER UPDATE OF tags, api_key, created_at, id ON tasks
WHEN OLD.tags IS NOT NEW.tags OR OLD.api_key IS NOT NEW.api_key
  OR OLD.created_at IS NOT NEW.created_at OR OLD.id IS NOT NEW.id
BEGIN
    DELETE FROM task_tags WHERE task_id = OLD.id;
    INSERT OR IGNORE INTO task_tags (api_key, tag_key, created_at, task_id, tag)
        SELECT NEW.api_key, lower(j.value), coalesce(NEW.created_at, ''), NEW.id, j.value
        FROM json_each(CASE WHEN json_valid(CAST(NEW.tags AS TEXT))
                            THEN CAST(NEW.tags AS TEXT) ELSE '[]' END) j
        WHERE j.type = 'text';
END;
)sql";

} // namespace

Status migrateTaskTags(Connection& conn) {
    return migrateDerivedTable(conn, "task_tags", createTable, createTriggers);
}

} // namespace reelvane::database
