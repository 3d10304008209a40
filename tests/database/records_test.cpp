/*
 * Stores tasks and providers through the insert functions in a real database file and checks both
 * what lands in the columns and what readTask gives back. The fixture opens a migrated database in
 * a temporary folder, and its create and read helpers ask for a connection on each call. Raw SQL
 * is used beside them to see the stored types or to damage a column on purpose. The define has to
 * stand before the OpenSSL header, because the last test swaps the process's random source through
 * functions marked as deprecated.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "database/provider_rows.h"
#include "database/task_rows.h"

#include "db_test_util.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <ctime>
#include <regex>

using namespace reelvane;
using testutil::execSql;
using testutil::queryRows;
using testutil::queryText;
using testutil::Rows;
using testutil::TempDir;

namespace {

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        db = testutil::openMigrated((dir / "data.db").string());
        // A fatal failure in SetUp keeps the test body from running with a null db.
        ASSERT_TRUE(db);
    }

    Status create(model::Task& t) {
        auto conn = db->connect();
        return database::insertTask(conn, t);
    }

    // Selects the columns through taskColumnList and hands readTask the index 0, so both sides
    // agree on the order. The id is expected to exist; a missing row is recorded as a failure.
    Result<model::Task> read(std::string_view id) {
        auto conn = db->connect();
        auto st =
            conn.prepare("SELECT " + database::taskColumnList("") + " FROM tasks WHERE id = ?");
        EXPECT_TRUE(st);
        st->bindText(1, id);
        auto row = st->step();
        EXPECT_TRUE(row && *row);
        return database::readTask(*st, 0);
    }

    // Holds just the four values whose columns are not null. The provider and model ids name no
    // existing rows, which works because the foreign keys are declared but not enforced.
    static model::Task minimalTask() {
        model::Task t;
        t.APIKey = "key";
        t.ProviderID = "p";
        t.ModelID = "m";
        t.Prompt = "a cat";
        return t;
    }

    // Declared before db and so destroyed after it: the fixture lets go of the database before the
    // folder.
    TempDir dir;
    std::shared_ptr<database::Database> db;
};

// Sets the process's zone for the life of the object.
class ZoneOverride {
public:
    explicit ZoneOverride(const char* zone) {
        // The old value is copied, since setenv may make the pointer from getenv invalid.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ.
        tzset();
    }
    ~ZoneOverride() {
        // A variable that was not set is removed again, as an empty TZ is not the same as none.
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// Zero is how an OpenSSL random source reports that it could not deliver bytes.
int failingBytes(unsigned char*, int) {
    return 0;
}
// Zero means that the source is not seeded.
int failingStatus() {
    return 0;
}

} // namespace

TEST_F(Records, CreationFillsIdTimestampsAndDefaults) {
    // With a zone eight hours from UTC, local time slipping into the stored values would show.
    ZoneOverride zone("Asia/Shanghai");
    model::Task t = minimalTask();
    ASSERT_TRUE(create(t));

    // The form of a random UUID: the third group starts with the version, 4, and the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        t.ID, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")))
        << t.ID;
    // insertTask writes the id, times and defaults back into the caller's record, so it matches
    // the row.
    EXPECT_EQ(t.Duration, 10);
    EXPECT_EQ(t.AspectRatio, "16:9");
    EXPECT_EQ(t.Status, "pending");
    EXPECT_EQ(t.DownloadStatus, "pending");
    EXPECT_EQ(t.CreatedAt, t.UpdatedAt);
    EXPECT_EQ(t.CreatedAt.offset, std::chrono::seconds(0));

    // The two times come last, at 14 and 15, because their values are not fixed and are checked by
    // pattern after the first 14 columns.
    const Rows rows = queryRows(
        *db, "SELECT duration, aspect_ratio, status, download_status, progress, poll_count, "
             "watermark, thumbnail, private, image_urls, typeof(image_urls), "
             "local_image_urls, external_task_id, style, created_at, updated_at FROM tasks");
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(std::vector(r.begin(), r.begin() + 14),
              (std::vector<std::string>{"10", "16:9", "pending", "pending", "0", "0", "0", "1", "1",
                                        "[]", "text", "[]", "NULL", "NULL"}));
    // UTC whatever the local zone, fraction without trailing zeros.
    const std::regex utc(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{0,8}[1-9])?\+00:00$)");
    // A fraction may have up to nine digits but must not end in zero: 10:00:00.5 fits, 10:00:00.50
    // does not.
    EXPECT_TRUE(std::regex_match(r[14], utc)) << r[14];
    EXPECT_EQ(r[14], r[15]);
    EXPECT_EQ(r[14], toDbText(t.CreatedAt));
}

TEST_F(Records, FieldsReadBackAsStored) {
    model::Task t = minimalTask();
    t.ID = "my-own-id";
    t.Watermark = true;
    // Both default to true, so an explicit false has to survive the insert.
    t.Thumbnail = false;
    t.Private = false;
    t.ImageURLs = std::vector<std::string>{"https://img/1.png", "https://img/2.png"};
    t.Style = "anime";
    t.Duration = 15;
    const auto eight = std::chrono::hours(8);
    // 02:00 UTC at eight hours is stored as 10:00:00+08:00: the offset is kept, not turned into
    // UTC.
    t.ExpiresAt = Timestamp{
        std::chrono::sys_days(std::chrono::year(2026) / 1 / 10) + std::chrono::hours(2), eight};
    ASSERT_TRUE(create(t));
    EXPECT_EQ(t.ID, "my-own-id");

    // A filled list is bound as bytes and stays a blob, since a text column in SQLite does not
    // convert blobs.
    EXPECT_EQ(queryRows(*db, "SELECT typeof(image_urls), image_urls, expires_at FROM tasks"),
              (Rows{{"blob", R"(["https://img/1.png","https://img/2.png"])",
                     "2026-01-10 10:00:00+08:00"}}));

    auto got = read("my-own-id");
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_TRUE(got->Watermark);
    EXPECT_FALSE(got->Thumbnail);
    EXPECT_FALSE(got->Private);
    EXPECT_EQ(got->ImageURLs, t.ImageURLs);
    // This list was never set and comes back as a present, empty one.
    EXPECT_EQ(got->LocalImageURLs, std::vector<std::string>{});
    EXPECT_EQ(got->Style, "anime");
    EXPECT_EQ(got->Duration, 15);
    EXPECT_EQ(got->ExpiresAt, t.ExpiresAt);
    EXPECT_EQ(got->CreatedAt, t.CreatedAt);
    EXPECT_FALSE(got->LastPollAt);
}

TEST_F(Records, ABrokenColumnFailsTheReadWithTheParsersText) {
    model::Task t = minimalTask();
    ASSERT_TRUE(create(t));
    // The cases run in order on the same row. Each later one first repairs the column broken
    // before it, so the error can only come from the new damage.
    const std::pair<std::string, std::string> cases[] = {
        {"UPDATE tasks SET image_urls = '[\"a\",'",
         [] {
             boost::system::error_code ec;
             boost::json::parse("[\"a\",", ec);
             return ec.message();
         }()},
        // The column's text affinity turns a number into its text.
        {"UPDATE tasks SET image_urls = '[]', local_image_urls = 42",
         "cannot read a JSON int64 as a list of texts"},
        {"UPDATE tasks SET local_image_urls = NULL, created_at = 'yesterday'",
         "invalid time text \"yesterday\""},
    };
    for (const auto& [sql, want] : cases) {
        execSql(*db, sql);
        auto got = read(t.ID);
        ASSERT_FALSE(got) << sql;
        EXPECT_EQ(got.error().text, want);
    }
}

TEST_F(Records, UniqueIndexesRejectDuplicates) {
    auto conn = db->connect();
    model::Provider a{.Name = "sora2m", .DisplayName = "A"};
    ASSERT_TRUE(database::insertProvider(conn, a));
    EXPECT_EQ(a.Type, "video");
    model::Provider b{.Name = "sora2m", .DisplayName = "B"};
    auto dup = database::insertProvider(conn, b);
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().text, "UNIQUE constraint failed: providers.name");

    // Any number of tasks without an external id; two with the same one, even empty, collide.
    auto withExternal = [&](std::optional<std::string> ext) {
        // Each task starts without an id and gets its own UUID, so a refusal comes from the
        // external id.
        model::Task t = minimalTask();
        t.ExternalTaskID = std::move(ext);
        return database::insertTask(conn, t);
    };
    // SQLite treats nulls in a unique index as different from each other, while "" is an ordinary
    // value.
    EXPECT_TRUE(withExternal(std::nullopt));
    EXPECT_TRUE(withExternal(std::nullopt));
    EXPECT_TRUE(withExternal(""));
    EXPECT_FALSE(withExternal(""));
    EXPECT_TRUE(withExternal("job-1"));
    EXPECT_FALSE(withExternal("job-1"));
}

TEST_F(Records, NoRandomnessMeansNoRecord) {
    const RAND_METHOD* original = RAND_get_rand_method();
    RAND_METHOD failing{};
    failing.bytes = failingBytes;
    failing.pseudorand = failingBytes;
    failing.status = failingStatus;
    ASSERT_EQ(RAND_set_rand_method(&failing), 1);

    model::Task t = minimalTask();
    auto st = create(t);
    model::Provider p{.Name = "x", .DisplayName = "X"};
    auto pst = [&] {
        auto conn = db->connect();
        return database::insertProvider(conn, p);
    }();
    // The source is shared by the whole process, so it is put back before the assertions below: an
    // early return from one would leave later tests without randomness.
    RAND_set_rand_method(original);

    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text, "生成 UUID 失败: 随机数不可用");
    // The record keeps its empty id, so it doesn't look stored after the failed insert.
    EXPECT_TRUE(t.ID.empty());
    EXPECT_FALSE(pst);
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM tasks"), "0");
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM providers"), "0");
}
