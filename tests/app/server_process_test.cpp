// reelvane-server as a user runs it: a copy in an empty folder, stopped by a signal.

#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Gives the first column of the first row, or -1 when opening, preparing or stepping fails or
// there is no row. A count cannot be negative, so -1 fails the comparisons below. The read-only
// open also keeps a query from creating a missing database.
int64_t queryInt(const fs::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a connection even when the open fails, so it is closed here too;
        // closing null does nothing.
        sqlite3_close(conn);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    // The statement has to go before the connection: sqlite3_close refuses to close while one is
    // still unfinalized. Finalizing null, after a failed prepare, does nothing.
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return v;
}

// Positions of `needles` in `text`, failing when one is missing or out of order.
void expectInOrder(const std::string& text, std::initializer_list<std::string> needles) {
    std::size_t from = 0;
    for (const auto& n : needles) {
        const auto at = text.find(n, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << n << "\n" << text;
        // The next search starts behind this match, so a needle listed twice needs two occurrences
        // in the text. The two "enabled: true" entries for config.yaml depend on this.
        from = at + n.size();
    }
}

} // namespace

// Starts with nothing but the program in the folder. Settings, folders and tables are checked
// while it runs, the log after it has stopped.
TEST(ServerProcess, FirstStartWritesEverythingAndStopsCleanly) {
    TempDir dir;
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir.path());
    // The default port may be held by a program outside the suite; the start must then say so.
    const bool defaultPortFree = [] {
        // Tries to bind the port without listening. SO_REUSEADDR keeps old connections in
        // TIME_WAIT from making it look taken, while a live listener still makes the bind fail.
        // The socket is closed before the program starts, so the probe does not hold the port
        // itself.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(8080);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }();
    ChildProcess proc(exe, dir.path());

    const auto log = dir / "reelvane.log";
    // This message comes after the default rows are written, as the log order checked at the end
    // shows, so the database can be queried from here on.
    ASSERT_TRUE(
        waitFor([&] { return readFile(log).find("数据库初始化完成") != std::string::npos; }, 20s))
        << readFile(log) << proc.stderrText();

    const std::string cfg = readFile(dir / "config.yaml");
    struct stat st {};
    ASSERT_EQ(stat((dir / "config.yaml").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. The file has fields for access
    // keys, so group and others get no access.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // The order matters as well as the presence: the first "enabled: true" must follow
    // image_hosting and the second must follow update.
    expectInOrder(cfg, {"m_key:",
                        "z_key:",
                        "llm_base_url:",
                        "llm_api_key:",
                        "video_dir:",
                        "./data/videos",
                        "thumb_dir:",
                        "./data/thumbnails",
                        "image_dir:",
                        "./data/images",
                        "server_port: 8080",
                        "poll_interval_sec: 30",
                        "poll_batch_size: 20",
                        "image_hosting:",
                        "enabled: true",
                        "update:",
                        "enabled: true",
                        "providers:",
                        "geminiimg:",
                        "sora2m:",
                        "sora2z:",
                        "veo3m:",
                        "header:",
                        "defaults:",
                        "m_base_url:",
                        "z_base_url:",
                        "allowed_origins:"});

    for (const char* sub : {"data/videos", "data/thumbnails", "data/images"})
        EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;

    const auto db = dir / "data.db";
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN "
                           "('providers','models','tasks','task_logs')"),
              4);
    EXPECT_EQ(
        queryInt(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                     "('idx_providers_name','idx_models_provider_id','idx_tasks_external_task_id',"
                     "'idx_tasks_api_key','idx_tasks_status','idx_tasks_download_status',"
                     "'idx_task_logs_task_id')"),
        7);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM providers"), 4);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM models"), 7);
    // Read together with the next check: 4 default models spread over 4 distinct providers means
    // exactly one default for each of the 4 providers.
    EXPECT_EQ(queryInt(db, "SELECT count(DISTINCT provider_id) FROM models WHERE is_default"), 4);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM models WHERE is_default"), 4);

    proc.signal(SIGTERM);
    EXPECT_EQ(proc.wait(20s), 0);

    // Read after the exit, since the last expected line is written during the stop. With port 8080
    // taken just the HTTP line differs: the queue still starts and stops, and the exit code above
    // is still 0.
    expectInOrder(readFile(log),
                  {"msg=\"启动 Reelvane\"", "msg=程序目录 path=" + dir.str(),
                   "msg=初始化数据库 path=" + (dir / "data.db").string(),
                   "msg=\"初始化 SQLite 数据库\"", "msg=\"初始化默认 Provider 和 Model 数据\"",
                   "msg=数据库初始化完成", "msg=内存队列已启动",
                   defaultPortFree ? "msg=\"HTTP 服务已启动\" port=8080"
                                   : "msg=\"HTTP 服务错误\" error=\"listen tcp 127.0.0.1:8080: ",
                   "msg=内存队列已停止"});
}

TEST(ServerProcess, SecondStartKeepsDataAndSeedsNothingNew) {
    TempDir dir;
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir.path());
    // Only the first-start test may take the default port, or the two would race for it.
    writeFile(dir / "config.yaml", "server_port: 0\n");
    // Both runs share the folder and its log, which is appended to. The message must therefore be
    // found once in run 0 and twice in run 1; waiting for mere presence would let run 1 pass on
    // the line left by run 0.
    for (int run = 0; run < 2; ++run) {
        ChildProcess proc(exe, dir.path());
        ASSERT_TRUE(waitFor(
            [&] {
                const auto text = readFile(dir / "reelvane.log");
                std::size_t n = 0;
                for (auto p = text.find("数据库初始化完成"); p != std::string::npos;
                     p = text.find("数据库初始化完成", p + 1))
                    ++n;
                return n == std::size_t(run + 1);
            },
            20s));
        // SIGINT must end the program as cleanly as the SIGTERM used in the other tests.
        proc.signal(SIGINT);
        ASSERT_EQ(proc.wait(20s), 0);
    }
    const std::string log = readFile(dir / "reelvane.log");
    // The first and last positions differ as soon as the seeding message appears twice, so
    // equality means the second start did not seed again.
    EXPECT_EQ(log.find("初始化默认 Provider 和 Model 数据"),
              log.rfind("初始化默认 Provider 和 Model 数据"));
    EXPECT_EQ(queryInt(dir / "data.db", "SELECT count(*) FROM providers"), 4);
}

TEST(ServerProcess, BrokenSettingsStopTheStartWithExitCodeOne) {
    const char* broken[] = {
        "server_port: [8080\n",       // syntax error
        "server_port: eighty\n",      // wrong type
        "providers:\n\tsora2m: {}\n", // tab indentation
    };
    for (const char* text : broken) {
        // A fresh folder for each text, so that no log or database from the previous case can
        // affect the checks.
        TempDir dir;
        const auto exe = installCopy(REELVANE_SERVER_BINARY, dir.path());
        writeFile(dir / "config.yaml", text);
        ChildProcess proc(exe, dir.path());
        ASSERT_EQ(proc.wait(20s), 1) << text;

        const std::string err = proc.stderrText();
        EXPECT_NE(err.find("配置错误"), std::string::npos) << err;
        EXPECT_NE(err.find("加载配置失败: "), std::string::npos) << err;
        EXPECT_NE(err.find("请检查 config.yaml 文件格式是否正确。"), std::string::npos) << err;
        const std::string log = readFile(dir / "reelvane.log");
        EXPECT_NE(log.find("level=ERROR msg=\"加载配置失败: "), std::string::npos) << log;
        // No database may appear: the settings have to be accepted before storage is touched.
        EXPECT_FALSE(fs::exists(dir / "data.db")) << text;
        EXPECT_EQ(readFile(dir / "config.yaml"), text)
            << "a broken file is left as the user wrote it";
    }
}

TEST(ServerProcess, UnusableDatabasePathStopsTheStart) {
    TempDir dir;
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir.path());
    // SQLite cannot open a directory as a database file, which forces the failure without relying
    // on permissions.
    fs::create_directory(dir / "data.db"); // a folder where the database file should be
    ChildProcess proc(exe, dir.path());
    ASSERT_EQ(proc.wait(20s), 1);
    const std::string err = proc.stderrText();
    EXPECT_NE(err.find("数据库错误"), std::string::npos) << err;
    EXPECT_NE(err.find("初始化数据库失败: "), std::string::npos) << err;
    EXPECT_NE(err.find("数据库路径: " + (dir / "data.db").string()), std::string::npos) << err;
}

TEST(ServerProcess, SecondCopyInTheSameFolderIsRefused) {
    TempDir dir;
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir.path());
    // Port 0 keeps the two copies from clashing over a port, so the refusal below has to come from
    // the shared folder.
    writeFile(dir / "config.yaml", "server_port: 0\n");
    ChildProcess first(exe, dir.path());
    // The first copy must be up before the second starts, or it would be open which of the two is
    // refused.
    ASSERT_TRUE(waitFor(
        [&] { return readFile(dir / "reelvane.log").find("HTTP 服务已启动") != std::string::npos; },
        20s));
    ChildProcess second(exe, dir.path());
    EXPECT_EQ(second.wait(20s), 1);
    EXPECT_NE(second.stderrText().find("同一目录只能运行一个副本"), std::string::npos)
        << second.stderrText();

    // Another folder is another installation.
    TempDir other;
    writeFile(other / "config.yaml", "server_port: 0\n");
    // Runs while the first copy is still up, which shows that the limit applies per folder and not
    // per machine.
    ChildProcess beside(installCopy(REELVANE_SERVER_BINARY, other.path()), other.path());
    EXPECT_TRUE(waitFor(
        [&] {
            return readFile(other / "reelvane.log").find("HTTP 服务已启动") != std::string::npos;
        },
        20s));
    beside.signal(SIGTERM);
    EXPECT_EQ(beside.wait(20s), 0);

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(20s), 0);
}

TEST(ServerProcess, FolderArgumentChoosesWhereEverythingLives) {
    TempDir dir;
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir.path());
    const auto folder = dir / "elsewhere";
    fs::create_directories(folder);
    writeFile(folder / "config.yaml", "server_port: 0\n");
    // Both spellings must work alike: the value as a separate argument, and joined with an equals
    // sign.
    for (const auto& args : {std::vector<std::string>{"--folder", folder.string()},
                             std::vector<std::string>{"--folder=" + folder.string()}}) {
        const auto log = folder / "reelvane.log";
        // Without this the second round would find the first round's start message and stop
        // waiting before its own process is ready. In the first round there is no log yet, and
        // removing a missing file is no error.
        fs::remove(log);
        ChildProcess proc(exe, dir.path(), -1, args);
        ASSERT_TRUE(waitFor(
            [&] { return readFile(log).find("HTTP 服务已启动") != std::string::npos; }, 20s))
            << readFile(log) << proc.stderrText();
        // The first lines say which folder is in use and why.
        const std::string text = readFile(log);
        // The inner find gives the end of line one, the outer the end of line two. For "a\nb\nc"
        // these are 1 and 3, so the text kept is "a\nb".
        const auto firstLines = text.substr(0, text.find('\n', text.find('\n') + 1));
        EXPECT_NE(firstLines.find("程序目录"), std::string::npos) << text;
        EXPECT_NE(firstLines.find(folder.string()), std::string::npos) << text;
        EXPECT_NE(firstLines.find("--folder"), std::string::npos) << text;
        for (const char* name : {"data.db", "data/videos", "data/images"})
            EXPECT_TRUE(fs::exists(folder / name)) << name;
        // The program sits in dir, so settings written beside it would show that the argument was
        // ignored.
        EXPECT_FALSE(fs::exists(dir / "config.yaml"));
        proc.signal(SIGTERM);
        EXPECT_EQ(proc.wait(20s), 0);
    }

    // A missing value and an empty one are both usage errors and end with code 2, unlike the
    // unusable folder further down, which ends with 1.
    for (const auto& args : {std::vector<std::string>{"--folder"},
                             std::vector<std::string>{"--folder="}}) {
        ChildProcess proc(exe, dir.path(), -1, args);
        EXPECT_EQ(proc.wait(10s), 2) << args.back();
        EXPECT_NE(proc.stderrText().find("--folder 需要一个目录"), std::string::npos)
            << proc.stderrText();
    }

    // A folder that cannot be made ends the start before anything is written.
    writeFile(dir / "blocker", "x");
    // blocker is a regular file, so no directory can be created beneath it.
    ChildProcess blocked(exe, dir.path(), -1, {"--folder", (dir / "blocker" / "sub").string()});
    EXPECT_EQ(blocked.wait(10s), 1);
    EXPECT_NE(blocked.stderrText().find("无法使用程序目录"), std::string::npos)
        << blocked.stderrText();
}
