#include "database/schema.h"

#include "database/derived_table.h"
#include "database/task_counts.h"
#include "database/task_search.h"
#include "database/task_tags.h"

#include <fmt/format.h>

#include <span>
#include <string>

namespace reelvane::database {

namespace {

struct ColumnDef {
    std::string_view name;
    std::string_view type;
    bool notNull = false;
    // Pasted after DEFAULT as it stands, so a text default carries its own quotes ('video') while
    // 10 or true does not.
    std::string_view defaultValue = {}; // SQL literal, empty for none
};

// The target is the "id" column of refTable; an empty onDelete writes no ON DELETE clause.
struct ForeignKeyDef {
    std::string_view name;
    std::string_view column;
    std::string_view refTable;
    std::string_view onDelete = {};
};

struct IndexDef {
    std::string_view name;
    std::string_view columns; // comma-separated
    bool unique = false;
    std::string_view where = {}; // a partial index's condition, empty for none
};

struct TableDef {
    std::string_view name;
    std::span<const ColumnDef> columns; // the first is the primary key
    std::span<const ForeignKeyDef> foreignKeys;
    std::span<const IndexDef> indexes;
};

constexpr ColumnDef providerColumns[] = {
    {"id", "text"},
    {"name", "text", true},
    {"display_name", "text", true},
    {"description", "text"},
    {"type", "text", false, "'video'"},
    {"enabled", "numeric", false, "true"},
    {"config", "text"},
    {"created_at", "datetime"},
    {"updated_at", "datetime"},
};
constexpr IndexDef providerIndexes[] = {{"idx_providers_name", "name", true}};

constexpr ColumnDef modelColumns[] = {
    {"id", "text"},
    {"provider_id", "text", true},
    {"name", "text", true},
    {"display_name", "text", true},
    {"description", "text"},
    {"is_default", "numeric", false, "false"},
    {"config", "text"},
    {"created_at", "datetime"},
    {"updated_at", "datetime"},
};
constexpr ForeignKeyDef modelForeignKeys[] = {{"fk_providers_models", "provider_id", "providers"}};
constexpr IndexDef modelIndexes[] = {{"idx_models_provider_id", "provider_id"}};

constexpr ColumnDef taskColumns[] = {
    {"id", "text"},
    {"external_task_id", "text"},
    {"api_key", "text", true},
    {"provider_id", "text", true},
    {"model_id", "text", true},
    {"prompt", "text", true},
    {"duration", "integer", false, "10"},
    {"aspect_ratio", "text", false, "'16:9'"},
    {"image_urls", "text"},
    {"local_image_urls", "text"},
    {"watermark", "numeric", false, "false"},
    {"thumbnail", "numeric", false, "true"},
    {"private", "numeric", false, "true"},
    {"style", "text"},
    {"status", "text", false, "'pending'"},
    {"progress", "integer", false, "0"},
    {"poll_count", "integer", false, "0"},
    {"last_poll_at", "datetime"},
    {"video_url", "text"},
    {"thumbnail_url", "text"},
    {"expires_at", "datetime"},
    {"download_status", "text", false, "'pending'"},
    {"local_video_path", "text"},
    {"local_thumb_path", "text"},
    {"downloaded_at", "datetime"},
    {"error_message", "text"},
    {"error_code", "text"},
    {"created_at", "datetime"},
    {"updated_at", "datetime"},
    {"completed_at", "datetime"},
    // Counts the hand-overs of the task to its gateway, so that an answer can be matched to the
    // one that asked for it.
    {"submit_attempt", "integer", false, "0"},
    {"image_size", "text"},
    {"storyboard", "numeric", false, "false"},
    {"actor_video_url", "text"},
    {"actor_video_timestamp", "text"},
    {"queue_order", "integer"},
    {"sent_at", "datetime"},
    {"starred", "numeric", false, "false"},
    {"tags", "text", false, "'[]'"},
    {"cost_micros", "integer"},
    {"cost_unit", "text"},
};
constexpr ForeignKeyDef taskForeignKeys[] = {
    {"fk_tasks_provider", "provider_id", "providers"},
    {"fk_tasks_model", "model_id", "models"},
};
constexpr IndexDef taskIndexes[] = {
    {"idx_tasks_external_task_id", "external_task_id", true},
    {"idx_tasks_api_key", "api_key"},
    {"idx_tasks_status", "status"},
    {"idx_tasks_download_status", "download_status"},
    // For the task list: one key's tasks, newest first, without a sort.
    {"idx_tasks_api_key_created_at", "api_key, created_at"},
    // For the statistics and the filtered counts of the list: every column they read, in the
    // order they group by, so the rows themselves are never visited and nothing is sorted.
    {"idx_tasks_api_key_status", "api_key, status, download_status, provider_id"},
    // For the list filtered by provider: its count and its newest-first page.
    {"idx_tasks_api_key_provider_created_at", "api_key, provider_id, created_at"},
    // For the periodic search of in-flight tasks that have gone silent.
    {"idx_tasks_status_updated_at", "status, updated_at"},
    // For the time estimates: one key's last completions of one model.
    {"idx_tasks_api_key_model_completed", "api_key, model_id, status, completed_at"},
    // For the queue: the next task of each provider, and the positions, over queued tasks only.
    {"idx_tasks_queue_order", "queue_order", false, "status = 'queued'"},
    {"idx_tasks_queue_provider", "provider_id, queue_order", false, "status = 'queued'"},
    // For the starred filter of the list: its count and its newest-first page.
    {"idx_tasks_api_key_starred_created_at", "api_key, starred, created_at"},
    // For the daily budget: the tasks sent since a time.
    {"idx_tasks_sent_at", "sent_at"},
};

constexpr ColumnDef taskLogColumns[] = {
    {"id", "text"},      {"task_id", "text", true}, {"level", "text", false, "'info'"},
    {"message", "text"}, {"data", "text"},          {"created_at", "datetime"},
};
constexpr ForeignKeyDef taskLogForeignKeys[] = {{"fk_tasks_logs", "task_id", "tasks", "CASCADE"}};
constexpr IndexDef taskLogIndexes[] = {{"idx_task_logs_task_id", "task_id"}};

// The queue's pauses that outlive a restart: one row per paused scope, "" for the whole queue or a
// provider's name.
constexpr ColumnDef queuePauseColumns[] = {
    {"scope", "text"},
    {"reason", "text"},
    {"created_at", "datetime"},
};

constexpr TableDef tables[] = {
    {"providers", providerColumns, {}, providerIndexes},
    {"models", modelColumns, modelForeignKeys, modelIndexes},
    {"tasks", taskColumns, taskForeignKeys, taskIndexes},
    {"task_logs", taskLogColumns, taskLogForeignKeys, taskLogIndexes},
    {"queue_pauses", queuePauseColumns, {}, {}},
};

// For example, the provider's type column becomes "type" text DEFAULT 'video', and its name column
// "name" text NOT NULL.
std::string columnSql(const ColumnDef& c) {
    std::string sql = fmt::format("\"{}\" {}", c.name, c.type);
    if (c.notNull)
        sql += " NOT NULL";
    if (!c.defaultValue.empty())
        sql += fmt::format(" DEFAULT {}", c.defaultValue);
    return sql;
}

std::string createTableSql(const TableDef& t) {
    std::string sql = fmt::format("CREATE TABLE \"{}\" (", t.name);
    for (const auto& c : t.columns)
        sql += columnSql(c) + ",";
    // This clause closes the column list, which is why each column above can end in a comma.
    // front() needs at least one column in the table.
    sql += fmt::format("PRIMARY KEY (\"{}\")", t.columns.front().name);
    for (const auto& fk : t.foreignKeys) {
        sql += fmt::format(",CONSTRAINT \"{}\" FOREIGN KEY (\"{}\") REFERENCES \"{}\"(\"id\")",
                           fk.name, fk.column, fk.refTable);
        if (!fk.onDelete.empty())
            sql += fmt::format(" ON DELETE {}", fk.onDelete);
    }
    return sql + ")";
}

// SQLite cannot add a NOT NULL column without a default to a table that may hold rows: such a
// column comes in with the empty text as its default, so old rows read as empty.
std::string addColumnSql(std::string_view table, const ColumnDef& c) {
    std::string sql = fmt::format("ALTER TABLE \"{}\" ADD COLUMN {}", table, columnSql(c));
    // columnSql has already written any declared default, so this adds one only where there is
    // none: prompt becomes "prompt" text NOT NULL DEFAULT ''.
    if (c.notNull && c.defaultValue.empty())
        sql += " DEFAULT ''";
    return sql;
}

Status addMissingColumns(Connection& conn, const TableDef& t) {
    for (const auto& c : t.columns) {
        auto st = TRY(conn.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"));
        st.bindText(1, t.name).bindText(2, c.name);
        if (TRY(st.step()))
            continue;
        TRY(conn.exec(addColumnSql(t.name, c)));
    }
    return {};
}

Status migrateTable(Connection& conn, const TableDef& t) {
    const bool exists = TRY(tableExists(conn, t.name));
    TRY(exists ? addMissingColumns(conn, t) : conn.exec(createTableSql(t)));
    for (const auto& idx : t.indexes) {
        auto sql = fmt::format("CREATE {}INDEX IF NOT EXISTS \"{}\" ON \"{}\"({})",
                               idx.unique ? "UNIQUE " : "", idx.name, t.name, idx.columns);
        if (!idx.where.empty())
            sql += fmt::format(" WHERE {}", idx.where);
        TRY(conn.exec(sql));
    }
    return {};
}

} // namespace

Status autoMigrate(Connection& conn) {
    auto result = conn.transaction([&]() -> Status {
        for (const auto& t : tables) {
            if (auto st = migrateTable(conn, t); !st)
                return fail(st.error().wrap(fmt::format("迁移数据表 {} 失败", t.name)));
        }
        if (auto st = migrateTaskCounts(conn); !st)
            return fail(st.error().wrap("迁移数据表 task_counts 失败"));
        if (auto st = migrateTaskSearch(conn); !st)
            return fail(st.error().wrap("迁移数据表 tasks_fts 失败"));
        if (auto st = migrateTaskTags(conn); !st)
            return fail(st.error().wrap("迁移数据表 task_tags 失败"));
        return {};
    });
    return result;
}

// The match is exact and case-sensitive: "status" is a column, "Status" and "" are not.
bool isTaskColumn(std::string_view name) {
    for (const auto& c : taskColumns) {
        if (c.name == name)
            return true;
    }
    return false;
}

} // namespace reelvane::database
