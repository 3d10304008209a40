/*
 * Checks how command-line arguments become options and per-channel failures, then runs the built
 * executable as a child process. The parser tests work on values alone. The program test reads the
 * child's printed settings through a pipe, sends HTTP requests to the addresses it found there and
 * ends the child with SIGTERM, so its steps depend on each other in that order.
 */
#include "curl_fetch.h"
#include "mock-gateway/command_line.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace reelvane::mockgateway {
namespace {

using namespace std::chrono_literals;

Result<CommandLine> parse(std::initializer_list<std::string_view> args) {
    return parseCommandLine(std::span(args.begin(), args.size()));
}

TEST(CommandLine, ReadsOptionsAndFailureSwitches) {
    const auto cl = parse({"--m-key",
                           "mk",
                           "--z-key",
                           "zk",
                           "--finish-after-polls",
                           "3",
                           "--finish-after-seconds",
                           "1.5",
                           "--large-video-bytes",
                           "1073741824",
                           "--fail",
                           "m:server-errors=2",
                           "--fail",
                           "m:invalid-json=query",
                           "--fail",
                           "media:reject=403",
                           "--fail",
                           "image:finish-reason=SAFETY",
                           "--fail",
                           "z:job-fails",
                           "--fail",
                           "z:delay-ms=40",
                           "--fail",
                           "z:submit-delay-ms=70",
                           "--quiet"});
    ASSERT_TRUE(cl) << cl.error().text;
    EXPECT_EQ(cl->options.mKey, "mk");
    EXPECT_EQ(cl->options.zKey, "zk");
    EXPECT_EQ(cl->options.finishAfterPolls, 3);
    EXPECT_EQ(cl->options.finishAfter, 1500ms);
    EXPECT_EQ(cl->options.largeVideoBytes, 1073741824u);
    EXPECT_TRUE(cl->quiet);

    ASSERT_EQ(cl->failures.size(), 4u); // one entry per channel, switches merged
    // Seven --fail switches name four channels, and the entries come in the order m, media, image,
    // z. The checks below index into that order, so a switch for another channel added above can
    // shift them.
    const auto& [m, mf] = cl->failures[0];
    EXPECT_EQ(m, Channel::M);
    EXPECT_EQ(mf.serverErrors, 2);
    EXPECT_EQ(mf.invalidJson, Steps::Query);
    EXPECT_EQ(cl->failures[1].second.rejectStatus, 403);
    EXPECT_EQ(cl->failures[2].second.finishReason, "SAFETY");
    EXPECT_TRUE(cl->failures[3].second.jobFails);
    EXPECT_EQ(cl->failures[3].second.delay, 40ms);
    EXPECT_EQ(cl->failures[3].second.submitDelay, 70ms);
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
    // Each row has one reason to be refused: an unknown option, a value that is no number or is
    // negative, a missing value, an unknown channel, a channel without a switch, an unknown
    // switch, an unknown step name, an empty status.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--port", "8080"},
        {"--finish-after-polls", "two"},
        {"--finish-after-polls", "-1"},
        {"--m-key"},
        {"--fail", "x:reject=400"},
        {"--fail", "m"},
        {"--fail", "m:explode"},
        {"--fail", "m:wrong-types=sometimes"},
        {"--fail", "media:reject="},
    };
    for (const auto& args : cases)
        EXPECT_FALSE(parseCommandLine(args)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
}

// The executable prints the settings to use, serves with the given key and failures, and ends
// cleanly on SIGTERM.
TEST(MockGatewayProgram, PrintsItsAddressesAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(MOCK_GATEWAY_BINARY, MOCK_GATEWAY_BINARY, "--m-key", "cli-key", "--fail",
              "media:reject=403", "--quiet", nullptr);
        // Reached only when execl fails; _exit skips the exit handlers and stream flushing
        // inherited from the test process.
        _exit(127);
    }
    // While the parent held this end open, fgets could not see end of file if the child died
    // early.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    std::string printed;
    char line[512];
    // The child goes on serving after it has printed, so waiting for end of file would hang; the
    // upload address marks the last line needed.
    while (printed.find("/imagehost/upload") == std::string::npos &&
           std::fgets(line, sizeof line, stream))
        printed += line;
    std::fclose(stream);

    const auto valueOf = [&](const std::string& key) {
        const auto at = printed.find(key + ": ");
        if (at == std::string::npos)
            return std::string();
        // For "m_key: cli-key" the value starts 5 + 2 characters after the match and runs to the
        // end of the line.
        const auto start = at + key.size() + 2;
        return printed.substr(start, printed.find('\n', start) - start);
    };
    const std::string mBase = valueOf("m_base_url");
    EXPECT_EQ(valueOf("m_key"), "cli-key");
    EXPECT_TRUE(mBase.starts_with("http://127.0.0.1:")) << printed;
    EXPECT_TRUE(mBase.ends_with("/m")) << printed;
    EXPECT_EQ(valueOf("z_base_url"), mBase.substr(0, mBase.size() - 2) + "/z");
    // The leading spaces belong to the key: a bare "url" would also match inside "m_base_url: ".
    EXPECT_EQ(valueOf("    url"), mBase.substr(0, mBase.size() - 2) + "/imagehost/upload");

    const auto submitted =
        test::fetch("POST", mBase + "/v1/videos/generations",
                    {"Authorization: Bearer cli-key", "Content-Type: application/json"},
                    R"({"model":"m","prompt":"p"})");
    EXPECT_EQ(submitted.status, 200) << submitted.error;
    const std::string base = mBase.substr(0, mBase.size() - 2);
    EXPECT_EQ(test::fetch("GET", base + "/media/video/x.mp4").status, 403);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Death by the signal itself would make WIFEXITED false, so this tells a handled SIGTERM from
    // an unhandled one.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace reelvane::mockgateway
