/*
 * Startup in a fixed order: open, migrate, then seed. A failed open or migration returns its
 * error, while seeding reports none.
 */
#include "database/init_sqlite.h"

#include "config/paths.h"
#include "database/schema.h"
#include "database/seed.h"
#include "support/logger.h"

namespace reelvane::database {

Result<std::shared_ptr<Database>> InitSQLite() {
    const std::string path = config::DatabasePath();
    log::info("初始化 SQLite 数据库", {{"path", path}});

    std::shared_ptr<Database> db = TRY(Database::open(path));
    {
        // This scope frees the connection before seeding, which takes it again itself.
        auto conn = db->connect();
        TRY(autoMigrate(conn));
    }
    seedDefaultData(*db);

    log::info("数据库初始化完成");
    return db;
}

} // namespace reelvane::database
