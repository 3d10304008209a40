/*
 * Exercises the logger from text formatting up to its output target. The first tests call the
 * quoting and record functions directly; the later ones go through init, the level functions and
 * close, then read back the file or the captured standard output. The logger's target is shared by
 * the whole process, so tests that open it close it again before the next one starts.
 */
#include "support/logger.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace reelvane;
using reelvane::testutil::TempDir;

// A value is quoted when it is empty or holds a space, an equals sign, a quote, a control
// character or an invalid UTF-8 byte. A backslash alone does not cause quoting, and plain Chinese
// text stays bare.
TEST(Logger, QuotesOnlyWhatNeedsIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"启动 Reelvane", "\"启动 Reelvane\""},
        {"初始化数据库", "初始化数据库"},
        {"/tmp/a/data.db", "/tmp/a/data.db"},
        {"", "\"\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"line\nbreak\t", "\"line\\nbreak\\t\""},
        {"back\\slash", "back\\slash"},
        {"全角\u3000空格", "\"全角\\u3000空格\""},
        {std::string("bad\xff", 4), "\"bad\\xff\""},
        {"ctl\x01", "\"ctl\\x01\""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(log::quoteIfNeeded(in), want) << in;
}

TEST(Logger, RecordHasTimeLevelMessageThenAttributesInOrder) {
    const auto when = std::chrono::system_clock::now();
    const std::string line = log::formatRecord(when, log::Level::Warn, "创建目录失败",
                                               {{"error", "permission denied"}, {"count", 3}});
    EXPECT_EQ(line.substr(0, 5), "time=");
    // The time differs on each run, so it is cut off at the first space and the rest is compared
    // exactly.
    const auto rest = line.substr(line.find(' ') + 1);
    EXPECT_EQ(rest, "level=WARN msg=创建目录失败 error=\"permission denied\" count=3");
    // Local time with exactly three fractional digits and an offset (or Z).
    const auto time = line.substr(5, line.find(' ') - 5);
    // Date and time to the second take 19 characters and the fraction 4, which makes 23; Z gives
    // 24 and an offset such as +08:00 gives 29.
    EXPECT_EQ(time[10], 'T');
    EXPECT_EQ(time[19], '.');
    EXPECT_TRUE(time.size() == 24 || time.size() == 29) << time;
}

TEST(Logger, AppendsToFileDropsDebugAndIsSafeAcrossThreads) {
    TempDir dir;
    const auto path = dir / "reelvane.log";
    testutil::writeFile(path, "earlier run\n");
    ASSERT_TRUE(log::init(path.string()));
    log::debug("不写");
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                log::info("行", {{"thread", t}, {"i", i}});
        });
    // Destroying a jthread joins it, so all 800 records are written before the closing one and
    // before the file is closed.
    threads.clear();
    log::error("结束");
    log::close();

    const std::string text = testutil::readFile(path);
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u);
    EXPECT_EQ(text.find("DEBUG"), std::string::npos);
    std::size_t lines = 0, pos = 0;
    while ((pos = text.find('\n', pos)) != std::string::npos) {
        ++lines;
        ++pos;
    }
    // One line from the earlier run, 4 times 200 from the threads, and the final error; a torn or
    // lost record would change the count or the text.
    EXPECT_EQ(lines, 1u + 800u + 1u);
    EXPECT_NE(text.find("level=ERROR msg=结束\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
}

TEST(Logger, FallsBackToStandardOutputWhenFileCannotBeOpened) {
    (void)log::init("/nonexistent-folder/reelvane.log"); // the fallback is what counts here
    ::testing::internal::CaptureStdout();
    log::info("程序目录", {{"path", "/x"}});
    const std::string out = ::testing::internal::GetCapturedStdout();
    log::close();
    EXPECT_NE(out.find("level=INFO msg=程序目录 path=/x"), std::string::npos) << out;
}

TEST(Logger, RefusesAnythingButARegularFileAndNeverWaitsOnAFifo) {
    TempDir dir;
    const auto fifo = dir / "fifo.log";
    // Nobody reads this FIFO, so a plain blocking open for writing would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto folder = dir / "folder.log";
    std::filesystem::create_directory(folder);
    for (const auto& path : {fifo, folder}) {
        auto st = log::init(path.string());
        ASSERT_FALSE(st) << path;
        EXPECT_EQ(st.error().text, "日志文件不是普通文件: " + path.string());
    }
    // Still writable: the records go to standard output.
    ::testing::internal::CaptureStdout();
    log::info("仍可写");
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("msg=仍可写"), std::string::npos);

    // A refused path must not keep a later init from switching to a real file.
    EXPECT_TRUE(log::init((dir / "reelvane.log").string()));
    log::info("文件");
    log::close();
    EXPECT_NE(testutil::readFile(dir / "reelvane.log").find("msg=文件"), std::string::npos);
}
