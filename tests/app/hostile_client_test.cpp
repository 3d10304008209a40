// reelvane-server against clients and log readers that misbehave: the process must go on serving.

#include "program_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;

namespace {

class HostileClientTest : public ProgramFixture {
protected:
    bool stillRunning() { return !proc_->wait(0ms).has_value(); }
};

TEST_F(HostileClientTest, AbortedDownloadsDoNotEndTheProgram) {
    const auto videos = folder() / "videos";
    std::filesystem::create_directories(videos);
    writeFile(videos / "big.mp4", std::string(8 << 20, 'v'));
    startProgram([&](config::Config& cfg) { cfg.VideoDir = videos.string(); });

    for (int i = 0; i < 10; ++i) {
        apitest::RawConnection c(port_);
        ASSERT_TRUE(c.send("GET /videos/big.mp4 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        ASSERT_FALSE(c.readHead().empty());
        c.reset(); // unread data on our side: the server's next write meets a reset
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(call("GET", "/healthz").status, 200);
    EXPECT_TRUE(stillRunning()) << proc_->stderrText();
}

// The request log goes to standard output; here that is a pipe whose reader never reads, and
// later goes away.
TEST_F(HostileClientTest, RequestLogIntoAStalledPipeNeitherBlocksNorEndsServing) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    programStdout_ = pipeFds[1];
    startProgram();
    ::close(pipeFds[1]);

    auto serveMany = [&](int count) {
        apitest::RawConnection c(port_);
        for (int i = 0; i < count; ++i) {
            if (!c.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"))
                return i;
            if (apitest::statusOf(c.readAnswer(5s)) != 200)
                return i;
        }
        return count;
    };
    // Far more lines than the pipe holds.
    EXPECT_EQ(serveMany(3000), 3000);

    ::close(pipeFds[0]);
    EXPECT_EQ(serveMany(200), 200);
    EXPECT_EQ(call("GET", "/healthz").status, 200);
    EXPECT_TRUE(stillRunning()) << proc_->stderrText();
}

} // namespace
