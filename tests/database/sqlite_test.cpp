/*
 * Opens file-backed databases through the wrapper, a new temporary folder per test, and checks
 * what comes back from SQLite itself. Work goes from Database::open to connect() and on to
 * prepared statements. Failures are compared by their exact text, so a changed SQLite message or
 * prefix shows up here.
 */
#include "database/sqlite.h"

#include "db_test_util.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace reelvane;
using testutil::execSql;
using testutil::queryRows;
using testutil::queryText;
using testutil::Rows;
using testutil::TempDir;

TEST(Sqlite, OpensWithTheConnectionSettings) {
    TempDir dir;
    auto db = database::Database::open((dir / "data.db").string());
    ASSERT_TRUE(db) << db.error().text;
    EXPECT_TRUE(std::filesystem::exists(dir / "data.db"));
    // SQLite stores WAL mode in the database file, but the next three settings belong to a single
    // connection. They have to be read through the Database that set them, as a separately opened
    // connection would report its own values.
    EXPECT_EQ(queryText(**db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(queryText(**db, "PRAGMA synchronous"), "1"); // NORMAL
    EXPECT_EQ(queryText(**db, "PRAGMA busy_timeout"), "5000");
    EXPECT_EQ(queryText(**db, "PRAGMA cache_size"), "10000");
}

TEST(Sqlite, UnopenablePathsFailWithAClearError) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.db");
    testutil::writeFile(dir / "plain", "not a folder");
    // SQLite reads a file's header lazily, so opening junk alone succeeds. The "not a database"
    // error needs a statement to have run before open() returns.
    testutil::writeFile(dir / "junk.db", std::string(4096, 'x'));
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {dir / "folder.db", "打开数据库失败: unable to open database file"},
        {dir / "plain" / "data.db", "打开数据库失败: unable to open database file"},
        {dir / "missing" / "data.db", "打开数据库失败: unable to open database file"},
        {dir / "junk.db", "打开数据库失败: file is not a database"},
    };
    for (const auto& [path, want] : cases) {
        auto db = database::Database::open(path.string());
        ASSERT_FALSE(db) << path;
        EXPECT_EQ(db.error().text, want) << path;
    }
}

TEST(Sqlite, ValuesAreBoundNeverSplicedIntoTheSql) {
    TempDir dir;
    auto db = database::Database::open((dir / "data.db").string());
    ASSERT_TRUE(db);
    execSql(**db, "CREATE TABLE t (a text, b integer)");
    // Pasted between quotes, this text would close the literal, drop the table and comment out the
    // rest. Bound, it comes back as one plain value.
    const std::string hostile = "x'); DROP TABLE t; --";
    {
        auto conn = (*db)->connect();
        auto st = conn.prepare("INSERT INTO t (a, b) VALUES (?, ?)");
        ASSERT_TRUE(st);
        st->bind(1, hostile).bind(2, 7);
        ASSERT_TRUE(st->run());
    }
    EXPECT_EQ(queryRows(**db, "SELECT a, b FROM t"), (Rows{{hostile, "7"}}));
}

TEST(Sqlite, TheSameStatementCanBeUsedInsideItsOwnLoop) {
    TempDir dir;
    auto db = database::Database::open((dir / "data.db").string());
    ASSERT_TRUE(db);
    execSql(**db, "CREATE TABLE t (n integer); INSERT INTO t VALUES (1), (2), (3)");

    auto conn = (*db)->connect();
    constexpr std::string_view sql = "SELECT n FROM t WHERE n >= ? ORDER BY n";
    auto outer = conn.prepare(sql);
    ASSERT_TRUE(outer);
    outer->bindInt(1, 1);
    std::vector<int64_t> pairs;
    while (*outer->step()) {
        // A second use of the same text while the first is still stepping must not disturb it.
        auto inner = conn.prepare(sql);
        ASSERT_TRUE(inner);
        inner->bindInt(1, outer->columnInt(0));
        int64_t count = 0;
        while (*inner->step())
            ++count;
        // Tens hold the outer row and units the inner count: n = 1 sees three rows and gives 13,
        // then 22 and 31. Sharing one statement would rebind and restart the outer loop.
        pairs.push_back(outer->columnInt(0) * 10 + count);
    }
    EXPECT_EQ(pairs, (std::vector<int64_t>{13, 22, 31}));

    // Once released, a cached statement comes back reset, its old bindings cleared.
    auto again = conn.prepare(sql);
    ASSERT_TRUE(again);
    auto row = again->step();
    ASSERT_TRUE(row);
    EXPECT_FALSE(*row); // n >= NULL matches nothing
}

TEST(Sqlite, ErrorsCarrySqlitesText) {
    TempDir dir;
    auto db = database::Database::open((dir / "data.db").string());
    ASSERT_TRUE(db);
    auto conn = (*db)->connect();
    // SQLite resolves table names while preparing, so this fails before any step. The UNIQUE
    // violation below appears only when the statement runs.
    auto bad = conn.prepare("SELECT nope FROM nowhere");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "no such table: nowhere");

    ASSERT_TRUE(conn.exec("CREATE TABLE u (a text UNIQUE)"));
    ASSERT_TRUE(conn.exec("INSERT INTO u VALUES ('x')"));
    auto st = conn.prepare("INSERT INTO u VALUES (?)");
    ASSERT_TRUE(st);
    st->bindText(1, "x");
    auto done = st->run();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, "UNIQUE constraint failed: u.a");
}

TEST(Sqlite, TransactionRollsBackWhenTheBodyFails) {
    TempDir dir;
    auto db = database::Database::open((dir / "data.db").string());
    ASSERT_TRUE(db);
    execSql(**db, "CREATE TABLE t (n integer)");
    {
        auto conn = (*db)->connect();
        auto st = conn.transaction([&]() -> Status {
            if (auto s = conn.exec("INSERT INTO t VALUES (1)"); !s)
                return s;
            return fail("stop");
        });
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().text, "stop");
        // SQLite refuses a BEGIN inside an open transaction, so success on the same connection
        // shows that the failed body's transaction was really ended.
        ASSERT_TRUE(conn.transaction([&] { return conn.exec("INSERT INTO t VALUES (2)"); }));
    }
    EXPECT_EQ(queryRows(**db, "SELECT n FROM t"), (Rows{{"2"}}));
}
