// reelvane-cli against a real reelvane-server in demo mode: every command, its JSON and its exit
// codes.

#include "testsupport/child_process.h"
#include "testsupport/http_server.h"
#include "testsupport/loopback_socket.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>

using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// A run that does not exit in time keeps code -1, which matches none of the exit codes the tests
// expect.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// One server serves the whole suite, so tasks and queue state carry over from one test to the
// next. Tests look for their own task ids or use lower bounds for totals, and have to undo a pause
// they set.
class CliProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        port_ = freeLoopbackPort();
        // The file has to be there before the server starts, because it names the port that url()
        // later gives to the client.
        std::ofstream(dir_->path() / "config.yaml") << "server_port: " << port_ << "\n";
        server_ = new ChildProcess(installCopy(REELVANE_SERVER_BINARY, dir_->path()), dir_->path(),
                                   -1, {"--demo"});
        // The client itself is the probe: `list` exits with 3 as long as nothing listens, and with
        // 0 once the server answers and accepts the key.
        ASSERT_TRUE(waitFor([] { return cli({"list"}).code == 0; }, 30s));
    }

    static void TearDownTestSuite() {
        // The server is asked to stop and given up to 20 seconds before its folder is deleted, so
        // that it does not lose its files while still running.
        server_->signal(SIGTERM);
        server_->wait(20s);
        delete server_;
        delete dir_;
    }

    static std::string url() { return "http://127.0.0.1:" + std::to_string(port_); }

    // Runs the client with the test server's address and `key` (none when empty).
    static CliRun cli(std::vector<std::string> args, const std::string& key = "cli-user",
                   const std::string& address = url()) {
        // The address and key go in front of the command. A caller's own options follow in `args`,
        // so "--json" may also stand before the command word.
        std::vector<std::string> all{"--url", address};
        if (!key.empty())
            all.insert(all.end(), {"--key", key});
        all.insert(all.end(), args.begin(), args.end());
        ChildProcess proc(REELVANE_CLI_BINARY, dir_->path(), -1, all);
        CliRun run;
        run.code = proc.wait(120s).value_or(-1);
        run.out = proc.stdoutText();
        run.err = proc.stderrText();
        return run;
    }

    // Bad JSON is reported together with both outputs, and a null value is returned. The
    // as_object() that callers apply to it then throws, which ends the test.
    static json::value parsed(const CliRun& run) {
        boost::system::error_code ec;
        auto v = json::parse(run.out, ec);
        EXPECT_FALSE(ec) << run.out << run.err;
        return v;
    }

    // These are static because the suite's set-up runs without a fixture object, and each test
    // gets a new one.
    static inline TempDir* dir_ = nullptr;
    static inline ChildProcess* server_ = nullptr;
    static inline std::uint16_t port_ = 0;
};

// The options a submission needs besides its prompt; leaving them out is a usage error, as the
// exit code test shows.
const std::vector<std::string> kVideo{"--provider", "sora2z", "--model", "sora-2-all",
                                      "--duration", "10", "--aspect-ratio", "16:9"};

// `a` is taken by value, so the shared kVideo stays as it is and each call gets its own list.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(CliProcess, SubmitWaitAndDownloadBringTheFileHome) {
    TempDir target;
    const auto run = cli(with({"--json", "submit", "--prompt", "海边日落", "--wait", "--download",
                               target.str()},
                              kVideo));
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // With --json, stdout has to be a single JSON document. That is why the progress line is
    // looked for on stderr.
    const auto task = parsed(run).as_object();
    EXPECT_EQ(task.at("status").as_string(), "completed");
    EXPECT_NE(run.err.find("completed"), std::string::npos) << "the progress line: " << run.err;
    // localVideoPath is the server's own path. Only its file name is used, since the download is
    // expected under the same name in the target folder.
    const auto name = std::filesystem::path(std::string(task.at("localVideoPath").as_string()))
                          .filename();
    EXPECT_GT(std::filesystem::file_size(target.path() / name), 0u);

    // The same task by id, as a table and as JSON; wait on a finished task returns at once.
    const std::string id(task.at("id").as_string());
    const auto shown = cli({"show", id});
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.out.find("海边日落"), std::string::npos) << shown.out;
    EXPECT_EQ(cli({"wait", id}).code, 0);

    const auto listed = cli({"--json", "list", "--status", "completed"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // Other tests may have completed tasks on the same server, so the total is only a lower bound.
    EXPECT_GE(parsed(listed).at("total").as_int64(), 1);
    const auto table = cli({"list", "--search", "海边"});
    EXPECT_NE(table.out.find(id), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("状态"), std::string::npos) << table.out;

    const auto csv = cli({"export", "--ids", id});
    EXPECT_EQ(csv.code, 0);
    EXPECT_NE(csv.out.find("海边日落"), std::string::npos) << csv.out;
}

TEST_F(CliProcess, BatchSendsEveryLineAndARejectedRowFailsTheRun) {
    TempDir files;
    // The second prompt has a comma inside quotes and its duration cell is empty, while kVideo
    // brings a duration of 10 on the command line.
    std::ofstream(files / "ok.csv") << "prompt,duration,aspectRatio,imageUrl,style\n"
                                       "一只猫,10,9:16,,\n\"城市, 夜景\",,16:9,,\n";
    const auto run = cli(with({"batch", (files / "ok.csv").string(), "--wait"}, kVideo));
    ASSERT_EQ(run.code, 0) << run.out << run.err;

    std::ofstream(files / "bad.csv") << "prompt\n\"unterminated\n";
    const auto bad = cli(with({"batch", (files / "bad.csv").string()}, kVideo));
    // An unreadable file counts as a usage error, like a bad option, not as a failed task.
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("引号没有闭合"), std::string::npos) << bad.err;
    // The word is also part of the cell "unterminated", so the message may not echo the offending
    // cell either.
    EXPECT_EQ(bad.err.find("terminate"), std::string::npos) << "no stack trace";
}

TEST_F(CliProcess, FailuresEndWithTheirCodesAndOneLine) {
    // The clients run one after another while this list is built. Code 1 is a refusal by the
    // server, 2 a command line the client does not accept, 3 a server that cannot be reached. So a
    // missing provider gives 2, but an unknown provider name gives 1.
    const std::vector<std::pair<CliRun, int>> cases{
        {cli({"show", "no-such-task"}), 1},
        {cli({"show", "x"}, ""), 1}, // no key: 401
        {cli(with({"submit", "--prompt", "x", "--provider", "nope", "--model", "m"}, {})), 1},
        {cli({"frobnicate"}), 2},
        {cli({"list", "--bogus"}), 2},
        {cli({"submit", "--prompt", "x"}), 2},
        {cli({"list"}, "cli-user", "http://127.0.0.1:1"), 3},
    };
    for (const auto& [run, code] : cases) {
        EXPECT_EQ(run.code, code) << run.err;
        // Nothing may reach stdout on failure, so a script that captures the output never mistakes
        // an error for a result.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.starts_with("reelvane-cli: ")) << run.err;
    }
}

TEST_F(CliProcess, CancelAndRetryReportPerTask) {
    const auto sent = cli(with({"submit", "--prompt", "取消我"}, kVideo));
    ASSERT_EQ(sent.code, 0) << sent.err;
    // Without --json, submit prints the new id on a line of its own; the text up to the first line
    // break is the id.
    const std::string id = sent.out.substr(0, sent.out.find('\n'));
    // The unknown id does not stop the known one from being cancelled: one is reported on stdout,
    // the other on stderr.
    const auto cancelled = cli({"cancel", id, "no-such-task"});
    EXPECT_EQ(cancelled.code, 1) << "the unknown id fails the run";
    EXPECT_NE(cancelled.out.find(id), std::string::npos) << cancelled.out << cancelled.err;
    EXPECT_NE(cancelled.err.find("no-such-task"), std::string::npos) << cancelled.err;
    // A cancelled task is an ended one that did not complete.
    EXPECT_EQ(cli({"wait", id}).code, 1);
    EXPECT_EQ(cli({"retry", id}).code, 0);
}

// The queue commands against the program's own queue: a provider's pause holds a queued task
// until it is resumed.
TEST_F(CliProcess, QueueCommandsDriveTheProgramsQueue) {
    // The pause has to come before the submission; otherwise the task could be sent before the
    // checks below see it as queued.
    ASSERT_EQ(cli({"queue", "pause", "--provider", "sora2z"}).code, 0);
    const auto queued = cli(with({"submit", "--prompt", "排队的任务", "--queue"}, kVideo));
    ASSERT_EQ(queued.code, 0) << queued.out << queued.err;
    const std::string id = queued.out.substr(0, queued.out.find('\n'));
    const auto state = parsed(cli({"--json", "queue", "status"})).as_object();
    // The comparison is exact, so no other test may leave a provider paused on the shared server.
    EXPECT_EQ(state.at("pausedProviders"), json::array{"sora2z"});
    EXPECT_GE(state.at("queued").as_int64(), 1);
    EXPECT_EQ(parsed(cli({"--json", "show", id})).at("status").as_string(), "queued");
    EXPECT_EQ(cli({"queue", "pause", "--provider", "nope"}).code, 1);

    // Without this the wait below would not end, and later sora2z tasks sent through the queue
    // would be held too.
    ASSERT_EQ(cli({"queue", "resume", "--provider", "sora2z"}).code, 0);
    const auto waited = cli({"--json", "wait", id});
    EXPECT_EQ(waited.code, 0) << waited.out << waited.err;
}

// The queue routes as the program's queue answers them, played by a stand-in that records the
// requests.
TEST(CliQueue, QueueCommandsSpeakTheQueueRoutes) {
    // The handler uses this list and the mutex by reference from the server's side, so both are
    // declared before the server and outlive it.
    std::vector<HttpRequest> seen;
    std::mutex lock;
    HttpServer stand([&](const HttpRequest& r) {
        std::lock_guard hold(lock);
        seen.push_back(r);
        if (r.target == "/api/queue" && r.method == "GET")
            return HttpReply::json(200, R"({"paused":true,"pausedProviders":["sora2z"],)"
                                        R"("queued":3,"sending":1,"etaSeconds":null})");
        if (r.target == "/api/queue" && r.method == "POST")
            return HttpReply::json(200, R"({"total":1,"queuedCount":1,"failedCount":0,)"
                                        R"("results":[{"success":true,"taskId":"q-1"}]})");
        return HttpReply::json(200, R"({"paused":true})");
    });
    TempDir dir;
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--url", stand.url(), "--key", "k"});
        ChildProcess proc(REELVANE_CLI_BINARY, dir.path(), -1, args);
        const int code = proc.wait(60s).value_or(-1);
        // Both outputs are joined, so an exact comparison also proves that nothing was written to
        // the other stream.
        return std::pair{code, proc.stdoutText() + proc.stderrText()};
    };

    const auto paused = run({"queue", "pause", "--provider", "sora2z"});
    EXPECT_EQ(paused.first, 0) << paused.second;
    EXPECT_NE(paused.second.find("sora2z"), std::string::npos) << paused.second;
    const auto status = run({"--json", "queue", "status"});
    EXPECT_EQ(status.first, 0) << status.second;
    EXPECT_NE(status.second.find(R"("queued":3)"), std::string::npos) << status.second;
    const auto queued = run(with({"submit", "--prompt", "排队", "--queue"}, kVideo));
    EXPECT_EQ(queued.first, 0) << queued.second;
    EXPECT_EQ(queued.second, "q-1\n");
    EXPECT_EQ(run({"queue", "resume"}).first, 0);
    // An unknown queue command is turned down before anything is sent: the expected calls hold no
    // request for it.
    EXPECT_EQ(run({"queue", "stop"}).first, 2);

    std::lock_guard hold(lock);
    std::vector<std::string> calls;
    for (const auto& r : seen)
        calls.push_back(r.method + " " + r.target + " " + r.body);
    // Pause and resume are each followed by a GET that fetches the queue's state, while status is
    // a single GET. Those entries end in a blank because their body is empty. Bodies are compared
    // as text, so key order counts, and the duration must be sent as the number 10, not as a
    // string.
    const std::vector<std::string> want{
        R"(POST /api/queue/pause {"provider":"sora2z"})",
        "GET /api/queue ",
        "GET /api/queue ",
        R"(POST /api/queue [{"provider":"sora2z","model":"sora-2-all","prompt":"排队","aspectRatio":"16:9","duration":10}])",
        "POST /api/queue/resume {}",
        "GET /api/queue ",
    };
    EXPECT_EQ(calls, want);
    for (const auto& r : seen)
        EXPECT_EQ(r.header("X-API-Key"), "k");
}
