#include "database/task_counts.h"

#include "database/derived_table.h"

namespace reelvane::database {

namespace {

// WITHOUT ROWID: the counts are only ever read and written by their full key.
constexpr std::string_view createTable = R"sql(
CREATE TABLE task_counts (
    api_key TEXT NOT NULL,
    provider_id TEXT NOT NULL,
    status TEXT NOT NULL,
    download_status TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (api_key, provider_id, status, download_status)
) WITHOUT ROWID;
INSERT INTO task_counts (api_key, provider_id, status, download_status, n)
    SELECT api_key, provider_id, coalesce(status, ''), coalesce(download_status, ''), count(*)
    FROM tasks GROUP BY 1, 2, 3, 4;
)sql";

// A group whose count drops to zero is removed, so a key's summary never outgrows the groups its
// tasks are in.
constexpr std::string_view createTriggers = R"sql(
CREATE TRIGGER IF NOT EXISTS task_counts_insert AFTER INSERT ON tasks BEGIN
    INSERT INTO task_counts (api_key, provider_id, status, download_status, n)
        VALUES (NEW.api_key, NEW.provider_id, coalesce(NEW.status, ''),
                coalesce(NEW.download_status, ''), 1)
        ON CONFLICT DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS task_counts_delete AFTER DELETE ON tasks BEGIN
    UPDATE task_counts SET n = n - 1
        WHERE api_key = OLD.api_key AND provider_id = OLD.provider_id
          AND status = coalesce(OLD.status, '') AND download_status = coalesce(OLD.download_status, '');
    DELETE FROM task_counts
        WHERE api_key = OLD.api_key AND provider_id = OLD.provider_id
          AND status = coalesce(OLD.status, '') AND download_status = coalesce(OLD.download_status, '')
          AND n <= 0;
END;
CREATE TRIGGER IF NOT EXISTS task_counts_update
AFTER UPDATE OF api_key, provider_id, status, download_status ON tasks
WHEN OLD.api_key IS NOT NEW.api_key OR OLD.provider_id IS NOT NEW.provider_id
  OR OLD.status IS NOT NEW.status OR OLD.download_status IS NOT NEW.download_status
BEGIN
    UPDATE task_counts SET n = n - 1
        WHERE api_key = OLD.api_key AND provider_id = OLD.provider_id
          AND status = coalesce(OLD.status, '') AND download_status = coalesce(OLD.download_status, '');
    DELETE FROM task_counts
        WHERE api_key = OLD.api_key AND provider_id = OLD.provider_id
          AND status = coalesce(OLD.status, '') AND download_status = coalesce(OLD.download_status, '')
          AND n <= 0;
    INSERT INTO task_counts (api_key, provider_id, status, download_status, n)
        VALUES (NEW.api_key, NEW.provider_id, coalesce(NEW.status, ''),
                coalesce(NEW.download_status, ''), 1)
        ON CONFLICT DO UPDATE SET n = n + 1;
END;
)sql";

} // namespace

Status migrateTaskCounts(Connection& conn) {
    return migrateDerivedTable(conn, "task_counts", createTable, createTriggers);
}

} // namespace reelvane::database
