/*
 * Checks the database schema that the migration builds, by asking SQLite's own catalogue. One part
 * opens a fresh database and compares tables, columns, indexes and foreign keys with the expected
 * lists kept here. The other part first creates old or conflicting tables by hand through
 * Database::open, then migrates and checks that the old data is kept, or that a failure leaves
 * nothing behind. Several lists are compared in full, so a change to the schema has to be made
 * here as well.
 */
#include "database/schema.h"

#include "db_test_util.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace reelvane;
using testutil::execSql;
using testutil::queryRows;
using testutil::queryText;
using testutil::Rows;
using testutil::TempDir;

namespace {

// name|type|notnull|default|pk for every column of `table`, in table order.
std::vector<std::string> columnsOf(database::Database& db, std::string_view table) {
    std::vector<std::string> out;
    // The word notnull is a keyword in SQLite and needs the quotes to be read as a column name.
    // The default comes back as the SQL text of its expression, so a text default keeps its
    // quotes, as in 'video', and a column without one shows NULL. A table that does not exist
    // gives no rows and so an empty list.
    for (const auto& r :
         queryRows(db, fmt::format("SELECT name, lower(type), \"notnull\", dflt_value, pk "
                                   "FROM pragma_table_info('{}')",
                                   table)))
        out.push_back(fmt::format("{}", fmt::join(r, "|")));
    return out;
}

// The id has 0 for not-null and 1 for the key: SQLite does not mark a text primary key as not null
// by itself. Flags are declared numeric, and their defaults are the words true and false.
const std::vector<std::string> providerColumns = {
    "id|text|0|NULL|1",          "name|text|1|NULL|0",           "display_name|text|1|NULL|0",
    "description|text|0|NULL|0", "type|text|0|'video'|0",        "enabled|numeric|0|true|0",
    "config|text|0|NULL|0",      "created_at|datetime|0|NULL|0", "updated_at|datetime|0|NULL|0",
};
const std::vector<std::string> modelColumns = {
    "id|text|0|NULL|1",           "provider_id|text|1|NULL|0",    "name|text|1|NULL|0",
    "display_name|text|1|NULL|0", "description|text|0|NULL|0",    "is_default|numeric|0|false|0",
    "config|text|0|NULL|0",       "created_at|datetime|0|NULL|0", "updated_at|datetime|0|NULL|0",
};
// The order counts, since a fresh table is compared with this list element by element. A new
// column goes in at the place where the table has it. The size of the list is also used to check a
// migrated older table.
const std::vector<std::string> taskColumns = {
    "id|text|0|NULL|1",
    "external_task_id|text|0|NULL|0",
    "api_key|text|1|NULL|0",
    "provider_id|text|1|NULL|0",
    "model_id|text|1|NULL|0",
    "prompt|text|1|NULL|0",
    "duration|integer|0|10|0",
    "aspect_ratio|text|0|'16:9'|0",
    "image_urls|text|0|NULL|0",
    "local_image_urls|text|0|NULL|0",
    "watermark|numeric|0|false|0",
    "thumbnail|numeric|0|true|0",
    "private|numeric|0|true|0",
    "style|text|0|NULL|0",
    "status|text|0|'pending'|0",
    "progress|integer|0|0|0",
    "poll_count|integer|0|0|0",
    "last_poll_at|datetime|0|NULL|0",
    "video_url|text|0|NULL|0",
    "thumbnail_url|text|0|NULL|0",
    "expires_at|datetime|0|NULL|0",
    "download_status|text|0|'pending'|0",
    "local_video_path|text|0|NULL|0",
    "local_thumb_path|text|0|NULL|0",
    "downloaded_at|datetime|0|NULL|0",
    "error_message|text|0|NULL|0",
    "error_code|text|0|NULL|0",
    "created_at|datetime|0|NULL|0",
    "updated_at|datetime|0|NULL|0",
    "completed_at|datetime|0|NULL|0",
    "submit_attempt|integer|0|0|0",
    "image_size|text|0|NULL|0",
    "storyboard|numeric|0|false|0",
    "actor_video_url|text|0|NULL|0",
    "actor_video_timestamp|text|0|NULL|0",
    "queue_order|integer|0|NULL|0",
    "sent_at|datetime|0|NULL|0",
    "starred|numeric|0|false|0",
    "tags|text|0|'[]'|0",
    "cost_micros|integer|0|NULL|0",
    "cost_unit|text|0|NULL|0",
};
const std::vector<std::string> taskLogColumns = {
    "id|text|0|NULL|1",      "task_id|text|1|NULL|0", "level|text|0|'info'|0",
    "message|text|0|NULL|0", "data|text|0|NULL|0",    "created_at|datetime|0|NULL|0",
};

// name|table|unique|columns of each index named idx_*, by name.
Rows namedIndexes(database::Database& db) {
    // The underscore is a wildcard in LIKE, so it is escaped to match only names that really begin
    // with idx_. This keeps out the indexes SQLite makes itself for primary keys, which are named
    // sqlite_autoindex_. Whether an index is unique comes from the index list of its table, and
    // its columns are joined into one text such as api_key,created_at.
    return queryRows(
        db, "SELECT m.name, m.tbl_name, l.\"unique\", "
            "(SELECT group_concat(name, ',') FROM pragma_index_info(m.name)) "
            "FROM sqlite_master m JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name "
            "WHERE m.type = 'index' AND m.name LIKE 'idx\\_%' ESCAPE '\\' ORDER BY m.name");
}

// The external task id is unique and may be null. SQLite treats nulls as different from each other
// in a unique index, so any number of tasks can wait without an id.
const Rows specifiedIndexes = {
    {"idx_models_provider_id", "models", "0", "provider_id"},
    {"idx_providers_name", "providers", "1", "name"},
    {"idx_task_logs_task_id", "task_logs", "0", "task_id"},
    {"idx_tasks_api_key", "tasks", "0", "api_key"},
    {"idx_tasks_download_status", "tasks", "0", "download_status"},
    {"idx_tasks_external_task_id", "tasks", "1", "external_task_id"},
    {"idx_tasks_status", "tasks", "0", "status"},
};

// The four tables of the records, the queue's pauses, the per-key task counts, the tags of the
// tasks and the prompt search index with the tables it keeps its data in.
const Rows allTables = {{"models"},         {"providers"},      {"queue_pauses"},
                        {"task_counts"},    {"task_logs"},      {"task_tags"},
                        {"tasks"},          {"tasks_fts"},      {"tasks_fts_config"},
                        {"tasks_fts_data"}, {"tasks_fts_idx"}};

// The whole row has to match, so an index with the right name but another table, other columns or
// another uniqueness counts as missing.
bool hasIndex(const Rows& indexes, const std::vector<std::string>& want) {
    return std::find(indexes.begin(), indexes.end(), want) != indexes.end();
}

} // namespace

TEST(Schema, FreshDatabaseHasEveryTableColumnTypeAndDefault) {
    TempDir dir;
    auto db = testutil::openMigrated((dir / "data.db").string());
    ASSERT_TRUE(db);
    // No table is filtered out, not even SQLite's own. A column with AUTOINCREMENT, for example,
    // would bring in sqlite_sequence and fail this comparison.
    EXPECT_EQ(queryRows(*db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              allTables);
    EXPECT_EQ(columnsOf(*db, "providers"), providerColumns);
    EXPECT_EQ(columnsOf(*db, "models"), modelColumns);
    EXPECT_EQ(columnsOf(*db, "tasks"), taskColumns);
    EXPECT_EQ(columnsOf(*db, "task_logs"), taskLogColumns);
}

TEST(Schema, FreshDatabaseHasTheNamedIndexesAndForeignKeys) {
    TempDir dir;
    auto db = testutil::openMigrated((dir / "data.db").string());
    ASSERT_TRUE(db);

    const Rows indexes = namedIndexes(*db);
    // Each index is looked up by itself, so a failure names the one that is missing; the size
    // check at the end then catches surplus ones.
    for (const auto& idx : specifiedIndexes)
        EXPECT_TRUE(hasIndex(indexes, idx)) << idx[0];
    // The indexes added for the list, the statistics, the search for silent in-flight tasks and
    // the queue, and nothing else.
    EXPECT_TRUE(
        hasIndex(indexes, {"idx_tasks_api_key_created_at", "tasks", "0", "api_key,created_at"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_api_key_status", "tasks", "0",
                                   "api_key,status,download_status,provider_id"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_api_key_provider_created_at", "tasks", "0",
                                   "api_key,provider_id,created_at"}));
    EXPECT_TRUE(
        hasIndex(indexes, {"idx_tasks_status_updated_at", "tasks", "0", "status,updated_at"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_api_key_model_completed", "tasks", "0",
                                   "api_key,model_id,status,completed_at"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_queue_order", "tasks", "0", "queue_order"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_queue_provider", "tasks", "0",
                                   "provider_id,queue_order"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_api_key_starred_created_at", "tasks", "0",
                                   "api_key,starred,created_at"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_task_tags_task_id", "task_tags", "0", "task_id"}));
    EXPECT_TRUE(hasIndex(indexes, {"idx_tasks_sent_at", "tasks", "0", "sent_at"}));
    // Seven from the list and the ten looked up above make 17. A new index needs a line of its own
    // here and a higher number.
    EXPECT_EQ(indexes.size(), specifiedIndexes.size() + 10);

    // table|from|to table|to column|on delete
    const auto fks = [&](std::string_view table) {
        return queryRows(*db, fmt::format("SELECT '{}', \"from\", \"table\", \"to\", on_delete "
                                          "FROM pragma_foreign_key_list('{}') ORDER BY \"from\"",
                                          table, table));
    };
    EXPECT_EQ(fks("providers"), Rows{});
    EXPECT_EQ(fks("models"), (Rows{{"models", "provider_id", "providers", "id", "NO ACTION"}}));
    // Rows are sorted by the referring column, so model_id comes before provider_id whatever the
    // order of declaration.
    EXPECT_EQ(fks("tasks"), (Rows{{"tasks", "model_id", "models", "id", "NO ACTION"},
                                  {"tasks", "provider_id", "providers", "id", "NO ACTION"}}));
    // The cascade is only declared. While enforcement is off, SQLite does not remove the logs of a
    // deleted task on its own.
    EXPECT_EQ(fks("task_logs"), (Rows{{"task_logs", "task_id", "tasks", "id", "CASCADE"}}));

    // The constraint names live only in the table's SQL text.
    const std::pair<std::string, std::string> names[] = {{"models", "fk_providers_models"},
                                                         {"tasks", "fk_tasks_provider"},
                                                         {"tasks", "fk_tasks_model"},
                                                         {"task_logs", "fk_tasks_logs"}};
    for (const auto& [table, name] : names) {
        const auto sql =
            queryText(*db, fmt::format("SELECT sql FROM sqlite_master WHERE name = '{}'", table));
        // sqlite_master keeps the text of the statement that made the table, so the quotes around
        // the name have to match exactly.
        EXPECT_NE(sql.find(fmt::format("CONSTRAINT \"{}\" FOREIGN KEY", name)), std::string::npos)
            << sql;
    }
    // Declarations only: enforcement stays off.
    EXPECT_EQ(queryText(*db, "PRAGMA foreign_keys"), "0");
}

TEST(Schema, OlderDatabaseGainsMissingColumnsAndIndexesAndLosesNothing) {
    TempDir dir;
    const std::string path = (dir / "data.db").string();
    {
        // Opened without the migration, so that the old tables can be made by hand. The block ends
        // before the same file is opened again below. The result holds a pointer to the database,
        // which is why it is dereferenced twice.
        auto db = database::Database::open(path);
        ASSERT_TRUE(db);
        // A tasks table of an older release: no style or error_code column, a column since dropped
        // from the record, no status index; one row in it.
        execSql(**db,
                "CREATE TABLE tasks (id text, api_key text NOT NULL, provider_id text NOT NULL, "
                "model_id text NOT NULL, prompt text NOT NULL, status text DEFAULT 'pending', "
                "legacy_note text, created_at datetime, PRIMARY KEY (id))");
        // This index already has the name and column the migration wants, so the migration has to
        // cope with finding it there.
        execSql(**db, "CREATE INDEX idx_tasks_api_key ON tasks(api_key)");
        execSql(
            **db,
            "INSERT INTO tasks (id, api_key, provider_id, model_id, prompt, status, legacy_note) "
            "VALUES ('t1', 'k', 'p', 'm', 'old prompt', 'completed', 'keep me')");
        // A providers table without the not-null display_name.
        execSql(**db, "CREATE TABLE providers (id text, name text NOT NULL, PRIMARY KEY (id))");
        // This row has no display_name, a column that the current table declares as not null
        // without a default. The migration must find a value for it.
        execSql(**db, "INSERT INTO providers (id, name) VALUES ('p', 'sora2m')");
    }

    auto db = testutil::openMigrated(path);
    ASSERT_TRUE(db);
    // Cuts each column description at its first bar, so "style|text|0|NULL|0" becomes style.
    auto names = [&](std::string_view table) {
        std::vector<std::string> out;
        for (const auto& c : columnsOf(*db, table))
            out.push_back(c.substr(0, c.find('|')));
        return out;
    };
    auto taskNames = names("tasks");
    for (const auto& want : {"style", "error_code", "duration", "completed_at", "legacy_note"})
        EXPECT_NE(std::find(taskNames.begin(), taskNames.end(), want), taskNames.end()) << want;
    // Every current column plus legacy_note, which the migration leaves in place although the
    // record no longer has it.
    EXPECT_EQ(taskNames.size(), taskColumns.size() + 1);
    // Added columns have the same type and default as in a fresh table. They are searched for by
    // their text and not by position, because an older table need not have the fresh order.
    for (const auto& want :
         {"style|text|0|NULL|0", "duration|integer|0|10|0", "thumbnail|numeric|0|true|0"}) {
        const auto cols = columnsOf(*db, "tasks");
        EXPECT_NE(std::find(cols.begin(), cols.end(), want), cols.end()) << want;
    }

    // The old row is intact; added columns give it their defaults.
    EXPECT_EQ(
        queryRows(*db, "SELECT prompt, status, legacy_note, duration, thumbnail, style, starred, "
                       "tags FROM tasks"),
        (Rows{{"old prompt", "completed", "keep me", "10", "1", "NULL", "0", "[]"}}));
    // The old provider got empty text as its display name, which satisfies not null without
    // inventing a name.
    EXPECT_EQ(queryRows(*db, "SELECT name, display_name FROM providers"), (Rows{{"sora2m", ""}}));

    const Rows indexes = namedIndexes(*db);
    // Here too the indexes must be complete: the unique one on provider names and the one on task
    // status were both missing before.
    for (const auto& idx : specifiedIndexes)
        EXPECT_TRUE(hasIndex(indexes, idx)) << idx[0];
    // The old file had two of these tables; the migration made the others.
    EXPECT_EQ(queryRows(*db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              allTables);

    // Running it again changes nothing.
    auto conn = db->connect();
    EXPECT_TRUE(database::autoMigrate(conn));
}

TEST(Schema, FailedMigrationLeavesTheSchemaAsItWas) {
    TempDir dir;
    const std::string path = (dir / "data.db").string();
    // Opened without the migration, which here has to run under the test's control and fail.
    auto db = database::Database::open(path);
    ASSERT_TRUE(db);
    // Two tasks sharing an external id: the unique index cannot be built.
    execSql(**db, "CREATE TABLE tasks (id text, external_task_id text, PRIMARY KEY (id))");
    // Both rows have 'x' as their external id. The missing columns could still be added to such a
    // table; it is idx_tasks_external_task_id that cannot be made.
    execSql(**db, "INSERT INTO tasks VALUES ('a', 'x'), ('b', 'x')");

    {
        // The connection is closed at the end of this block, before the catalogue is read again.
        auto conn = (*db)->connect();
        auto st = database::autoMigrate(conn);
        ASSERT_FALSE(st);
        // The text is SQLite's own and names the broken constraint, which shows that the failure
        // came from the duplicate ids and not from something earlier.
        EXPECT_NE(st.error().text.find("UNIQUE"), std::string::npos) << st.error().text;
    }
    // Only the table made by hand and the index SQLite built for its text primary key may remain.
    // Any other name would mean that part of the migration was kept.
    EXPECT_EQ(queryRows(**db, "SELECT name FROM sqlite_master ORDER BY name"),
              (Rows{{"sqlite_autoindex_tasks_1"}, {"tasks"}}));
    // Still id and external_task_id alone: columns added before the failure must be undone
    // together with the new tables.
    EXPECT_EQ(columnsOf(**db, "tasks").size(), 2u);
}
