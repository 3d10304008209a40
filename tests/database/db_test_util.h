/*
 * Gives the database tests short helpers to run SQL, read rows back as text and open a migrated
 * database. The query and exec helpers take a connection of their own for the length of a call,
 * and failed steps are recorded through gtest, so they count against the running test.
 */
#pragma once

#include "database/schema.h"
#include "database/sqlite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::testutil {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a fixed query, each column as text ("NULL" for null).
inline Rows queryRows(database::Database& db, std::string_view sql) {
    auto conn = db.connect();
    auto st = conn.prepare(sql);
    EXPECT_TRUE(st) << (st ? "" : st.error().text);
    Rows rows;
    if (!st)
        return rows;
    while (true) {
        auto row = st->step();
        EXPECT_TRUE(row) << (row ? "" : row.error().text);
        // A good result holding false marks the end of the rows; an error ends the loop too, with
        // the rows read so far.
        if (!row || !*row)
            return rows;
        std::vector<std::string> cols;
        for (int i = 0; i < st->columnCount(); ++i)
            cols.push_back(st->isNull(i) ? "NULL" : st->columnText(i));
        rows.push_back(std::move(cols));
    }
}

// The first column of the first row; "" when there is no row.
inline std::string queryText(database::Database& db, std::string_view sql) {
    auto rows = queryRows(db, sql);
    return rows.empty() ? "" : rows.front().front();
}

inline void execSql(database::Database& db, std::string_view sql) {
    auto conn = db.connect();
    auto st = conn.exec(sql);
    // ASSERT_TRUE returns from this helper only, so the calling test goes on.
    ASSERT_TRUE(st) << st.error().text;
}

inline std::shared_ptr<database::Database> openMigrated(const std::string& path) {
    auto db = database::Database::open(path);
    EXPECT_TRUE(db) << (db ? "" : db.error().text);
    // A failed open gives null, while a failed migration still returns the database.
    if (!db)
        return nullptr;
    auto conn = (*db)->connect();
    auto st = database::autoMigrate(conn);
    EXPECT_TRUE(st) << (st ? "" : st.error().text);
    return *db;
}

} // namespace reelvane::testutil
