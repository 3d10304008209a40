/*
 * Runs database::InitSQLite against a program folder of its own and checks the resulting rows and
 * log lines. The fixture points the program folder at a temporary one and opens the log there
 * before a test starts; InitSQLite then puts data.db in that folder and takes config.yaml from it.
 * A test that needs certain settings must therefore write config.yaml before calling init. Several
 * starts within one test share the same folder and the same log, so database contents and log
 * counts carry over from one to the next.
 */
#include "database/init_sqlite.h"

#include "config/paths.h"
#include "db_test_util.h"
#include "support/logger.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace reelvane;
using testutil::execSql;
using testutil::queryRows;
using testutil::queryText;
using testutil::readFile;
using testutil::Rows;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// A program folder of its own, with the log written into it.
class InitSQLiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::setExeDir(dir.str());
        EXPECT_TRUE(log::init((dir / "reelvane.log").string()));
    }
    // TearDown runs before the fixture's members are destroyed, so the log is closed before its
    // folder goes.
    void TearDown() override { log::close(); }

    // Returns null after recording the failure, so callers assert on the pointer before they use
    // it.
    std::shared_ptr<database::Database> init() {
        auto db = database::InitSQLite();
        EXPECT_TRUE(db) << (db ? "" : db.error().text);
        return db ? *db : nullptr;
    }

    std::string logText() { return readFile(dir / "reelvane.log"); }

    // Positions of the messages in the log, in the order asked for; npos when missing.
    std::vector<std::size_t> positions(std::initializer_list<std::string_view> msgs) {
        const std::string log = logText();
        std::vector<std::size_t> out;
        for (auto m : msgs)
            out.push_back(log.find(m));
        return out;
    }

    TempDir dir;
};

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& haystack, std::string_view needle) {
    std::size_t n = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(InitSQLiteTest, FirstStartCreatesTheSchemaSeedsTheCatalogueAndLogs) {
    auto db = init();
    ASSERT_TRUE(db);
    EXPECT_TRUE(std::filesystem::exists(dir / "data.db"));
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                             "('providers', 'models', 'tasks', 'task_logs')"),
              "4");

    // The comparison in the select list yields 1 where the two texts are equal, which shows that
    // the description is filled from the display name.
    EXPECT_EQ(
        queryRows(
            *db,
            "SELECT name, type, enabled, description = display_name FROM providers ORDER BY name"),
        (Rows{{"geminiimg", "image", "1", "1"},
              {"sora2m", "video", "1", "1"},
              {"sora2z", "video", "1", "1"},
              {"veo3m", "video", "1", "1"}}));
    // One model for geminiimg and two for each of the other three providers: 1 + 2 + 2 + 2 = 7.
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM models"), "7");
    // Exactly one default per provider: the first model the catalogue lists.
    EXPECT_EQ(
        queryRows(*db,
                  "SELECT p.name, m.name FROM models m JOIN providers p ON p.id = m.provider_id "
                  "WHERE m.is_default ORDER BY p.name"),
        (Rows{{"geminiimg", "gemini-3-pro-image-preview"},
              {"sora2m", "sora-2"},
              {"sora2z", "sora-2-all"},
              {"veo3m", "veo3.1-fast"}}));
    EXPECT_EQ(
        queryRows(*db, "SELECT display_name, description FROM models WHERE name = 'sora-2-pro'"),
        (Rows{{"Sora 2.0 Pro", "Sora 2.0 Pro"}}));

    const auto pos =
        positions({"msg=\"初始化 SQLite 数据库\" path=" + (dir / "data.db").string(),
                   "msg=\"初始化默认 Provider 和 Model 数据\"", "msg=数据库初始化完成"});
    // The order checks below need this first. npos is the largest value of its type, so a missing
    // last message would still pass as coming after the others.
    for (auto p : pos)
        ASSERT_NE(p, std::string::npos) << logText();
    EXPECT_LT(pos[0], pos[1]);
    EXPECT_LT(pos[1], pos[2]);
    // SQLite's own diagnostics stay out of the log file.
    EXPECT_EQ(logText().find("sqlite"), std::string::npos);
}

TEST_F(InitSQLiteTest, SeedsOnlyAnEmptyProvidersTableFromTheSettingsOfThatMoment) {
    writeFile(dir / "config.yaml", "providers:\n  sora2m:\n    enabled: false\n");
    {
        // The inner block gives up this test's hold on the database before the next start opens
        // the same file.
        auto db = init();
        ASSERT_TRUE(db);
        EXPECT_EQ(queryRows(*db, "SELECT name FROM providers ORDER BY name"),
                  (Rows{{"geminiimg"}, {"sora2z"}, {"veo3m"}}));
        // The two models of the disabled sora2m are left out with it: 7 - 2 = 5.
        EXPECT_EQ(queryText(*db, "SELECT count(*) FROM models"), "5");
    }

    // Enabling it later adds nothing: rows exist, so no seeding at all.
    std::filesystem::remove(dir / "config.yaml");
    {
        auto db = init();
        ASSERT_TRUE(db);
        EXPECT_EQ(queryText(*db, "SELECT count(*) FROM providers"), "3");
        // The log has been open since SetUp and holds both starts, so a count of one means that
        // the second start did not seed.
        EXPECT_EQ(count(logText(), "初始化默认 Provider 和 Model 数据"), 1u);
        // The models still refer to these rows. The delete goes through because foreign keys are
        // declared but not enforced.
        execSql(*db, "DELETE FROM providers");
    }

    // With every provider row gone the catalogue is seeded again, now with all four.
    auto db = init();
    ASSERT_TRUE(db);
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM providers"), "4");
    EXPECT_EQ(count(logText(), "初始化默认 Provider 和 Model 数据"), 2u);
}

TEST_F(InitSQLiteTest, UnreadableSettingsSeedTheBuiltInCatalogue) {
    // The list is never closed, so the file cannot be parsed. The start goes on with the defaults
    // and leaves a warning.
    writeFile(dir / "config.yaml", "server_port: [unclosed\n");
    auto db = init();
    ASSERT_TRUE(db);
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM providers"), "4");
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM models"), "7");
    const std::string log = logText();
    const auto warn = log.find("level=WARN msg=加载配置失败，使用默认配置 error=");
    EXPECT_NE(warn, std::string::npos) << log;
}

TEST_F(InitSQLiteTest, AFolderInPlaceOfTheFileStopsTheStart) {
    std::filesystem::create_directory(dir / "data.db");
    // Called directly because init() would record the expected error as a test failure.
    auto db = database::InitSQLite();
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().text, "打开数据库失败: unable to open database file");
    EXPECT_EQ(logText().find("数据库初始化完成"), std::string::npos);
}
