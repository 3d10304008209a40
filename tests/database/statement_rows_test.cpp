/*
 * Runs prepared statements over a five-row table and checks how reading ends: after the last row,
 * when a callback stops it, or at an error from the callback or from SQLite. The fixture builds a
 * fresh database file for each test, which then connects, prepares and reads. The reader function
 * is shared, so one conversion of column 0 serves whole walks, collected lists and single rows.
 */
#include "database/sqlite.h"

#include "db_test_util.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace reelvane;
using database::Statement;

namespace {

// SQL promises no row order without ORDER BY, and the expected sequences below depend on it.
constexpr std::string_view kNumbers = "SELECT v FROM n ORDER BY v";
// Row 3 fails while stepping: SQLite reports the overflow as an error of that step. (No ORDER
// BY, which would compute every row before the first comes out.)
constexpr std::string_view kFailsAtThree =
    "SELECT CASE WHEN v = 3 THEN abs(-9223372036854775807 - 1) ELSE v END FROM n";

class StatementRows : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = database::Database::open((dir_ / "rows.db").string());
        ASSERT_TRUE(db) << db.error().text;
        db_ = *db;
        testutil::execSql(*db_, "CREATE TABLE n (v INTEGER); "
                                "INSERT INTO n VALUES (1), (2), (3), (4), (5)");
    }

    // Declared before db_ so that it is destroyed after it: the fixture lets go of the database
    // while the folder object still exists.
    testutil::TempDir dir_;
    std::shared_ptr<database::Database> db_;
};

int64_t number(const Statement& row) {
    return row.columnInt(0);
}

TEST_F(StatementRows, VisitingStopsWhereTheCallbackOrTheDatabaseSays) {
    auto conn = db_->connect();
    std::vector<int64_t> seen;
    {
        auto st = conn.prepare(kNumbers);
        ASSERT_TRUE(st);
        // The value is recorded before it is tested, so 2 is seen too: 1 < 2 continues, 2 < 2 ends
        // the walk. Stopping this way still counts as success.
        ASSERT_TRUE(st->forEachRow([&](const Statement& row) {
            seen.push_back(number(row));
            return number(row) < 2;
        }));
        EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
    }
    {
        seen.clear();
        auto st = conn.prepare(kNumbers);
        ASSERT_TRUE(st);
        // A callback returning Status ends the walk by failing, and its error becomes the walk's
        // own result.
        const Status done = st->forEachRow([&](const Statement& row) -> Status {
            seen.push_back(number(row));
            if (number(row) == 4)
                return fail("stop at 4");
            return {};
        });
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().text, "stop at 4");
        EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3, 4}));
    }
    {
        seen.clear();
        auto st = conn.prepare(kFailsAtThree);
        ASSERT_TRUE(st);
        // This callback returns nothing and so cannot stop the walk; the failure has to come from
        // the step to row 3.
        const Status done =
            st->forEachRow([&](const Statement& row) { seen.push_back(number(row)); });
        ASSERT_FALSE(done);
        EXPECT_NE(done.error().text.find("integer overflow"), std::string::npos)
            << done.error().text;
        EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
    }
    // A walk left halfway leaves the cached statement ready for the next caller.
    auto again = conn.prepare(kNumbers);
    ASSERT_TRUE(again);
    auto all = again->collect(number);
    ASSERT_TRUE(all) << all.error().text;
    EXPECT_EQ(*all, (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST_F(StatementRows, CollectingEndsAtTheFirstErrorOfTheReaderOrTheStep) {
    auto conn = db_->connect();
    auto st = conn.prepare(kNumbers);
    ASSERT_TRUE(st);
    auto rows = st->collect([](const Statement& row) -> Result<int64_t> {
        if (number(row) == 2)
            return fail("unreadable row 2");
        return number(row);
    });
    // Row 1 was already read, but the caller gets the error instead of a partial list.
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text, "unreadable row 2");

    auto failing = conn.prepare(kFailsAtThree);
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->collect(number));
}

TEST_F(StatementRows, OneRowAndOneNumber) {
    auto conn = db_->connect();
    auto first = conn.prepare(kNumbers);
    ASSERT_TRUE(first);
    // Five rows match; only the first is taken.
    auto one = first->one(number);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, 1);

    auto none = conn.prepare("SELECT v FROM n WHERE v > 9");
    ASSERT_TRUE(none);
    auto missing = none->one(number);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().isNotFound());

    auto count = conn.prepare("SELECT count(*) FROM n");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->scalarInt(), 5);
    auto empty = conn.prepare("SELECT v FROM n WHERE v > 9");
    ASSERT_TRUE(empty);
    // With no row the given fallback comes back as a successful value.
    EXPECT_EQ(empty->scalarInt(-1), -1);
    auto failing = conn.prepare("SELECT abs(-9223372036854775807 - 1)");
    ASSERT_TRUE(failing);
    // The smallest 64-bit integer has no positive counterpart, so abs overflows; an error yields a
    // failed result, not a fallback.
    EXPECT_FALSE(failing->scalarInt());
}

} // namespace
