// reelvane-server --demo: a folder with no gateway keys runs the whole flow against the bundled
// mock gateway, and config.yaml never learns its addresses.

#include "config/config.h"
#include "config/paths.h"
#include "mock-gateway/fixtures.h"
#include "testsupport/child_process.h"
#include "testsupport/http_client.h"
#include "testsupport/loopback_socket.h"
#include "testsupport/media_bytes.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// A body that is not JSON records a failure with its status and text, and the caller still gets an
// empty object back. Valid JSON of another kind, such as an array, gives the same empty object
// without a failure of its own.
json::object objectOf(const apitest::Reply& r) {
    boost::system::error_code ec;
    auto v = json::parse(r.body, ec);
    EXPECT_FALSE(ec) << r.status << " " << r.body;
    return !ec && v.is_object() ? v.as_object() : json::object{};
}

// A missing key and a value that is not a string both read as "", so a poll can compare a field
// before the server has filled it in.
std::string textAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// The program is not started in SetUp, so a test can pick its own arguments or run the copy
// directly. proc_ is declared after dir_ and so is destroyed first: the process object goes before
// the folder it ran in.
class DemoProcess : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = installCopy(REELVANE_SERVER_BINARY, dir_.path());
        // The port is picked before the program runs because both sides need it: config.yaml tells
        // the server where to listen, and call() builds its URLs from it.
        port_ = freeLoopbackPort();
        ASSERT_NE(port_, 0);
        // No keys, no addresses: only a port of its own, so that tests may run side by side.
        std::ofstream(dir_.path() / "config.yaml") << "server_port: " << port_ << "\n";
    }

    void start(const std::vector<std::string>& args) {
        proc_ = std::make_unique<ChildProcess>(exe_, dir_.path(), -1, args);
        // Without this wait the first request of a test could come before the server listens. On a
        // timeout the log and stderr tell why.
        ASSERT_TRUE(waitFor([&] { return call("GET", "/healthz").status == 200; }, 20s))
            << log() << proc_->stderrText();
    }

    apitest::Reply call(const std::string& method, const std::string& target,
                        const std::string& body = {}) const {
        std::vector<std::string> headers{"X-API-Key: demo-user"};
        if (!body.empty())
            headers.emplace_back("Content-Type: application/json");
        return apitest::fetch(method, "http://127.0.0.1:" + std::to_string(port_) + target, headers,
                              body);
    }

    std::string log() const { return readFile(dir_.path() / "reelvane.log"); }
    std::string configFile() const { return readFile(dir_.path() / "config.yaml"); }

    TempDir dir_;
    std::filesystem::path exe_;
    std::uint16_t port_ = 0;
    std::unique_ptr<ChildProcess> proc_;
};

} // namespace

TEST_F(DemoProcess, AVideoTaskRunsToItsDownloadedFileWithNoKeysAndNothingSaved) {
    start({"--demo"});
    EXPECT_NE(log().find("level=INFO msg=\"演示模式："), std::string::npos) << log();
    EXPECT_EQ(objectOf(call("GET", "/settings")).at("demo"), true);
    EXPECT_EQ(objectOf(call("GET", "/settings/configured")).at("configured"), true);

    const auto submittedAt = std::chrono::steady_clock::now();
    const auto submitted = call(
        "POST", "/api/tasks/submit",
        R"({"provider":"sora2z","model":"sora-2-all","prompt":"海边日落","duration":10,"aspectRatio":"16:9"})");
    ASSERT_EQ(submitted.status, 200) << submitted.body;
    const std::string id = textAt(objectOf(submitted), "taskId");
    ASSERT_FALSE(id.empty()) << submitted.body;

    // Declared outside the lambda, so the last answer polled serves both the failure message and
    // the checks that follow.
    json::object task;
    ASSERT_TRUE(waitFor(
        [&] {
            task = objectOf(call("GET", "/api/tasks/" + id));
            // Waits for downloadStatus and not for status, because the file compared below is
            // there once the download is done.
            return textAt(task, "downloadStatus") == "completed";
        },
        60s))
        << json::serialize(task) << "\n"
        << log();
    EXPECT_EQ(textAt(task, "status"), "completed");
    EXPECT_TRUE(
        isStampedCopy(readFile(textAt(task, "localVideoPath")), mockgateway::sampleVideo()));
    // Done within seconds: the demo does not wait the ten seconds a real job's first poll waits.
    EXPECT_LT(std::chrono::steady_clock::now() - submittedAt, 10s);

    // An image task is done inside its submission.
    const auto image = objectOf(call(
        "POST", "/api/tasks/submit",
        R"({"provider":"geminiimg","model":"gemini-3-pro-image-preview","prompt":"一只猫","aspectRatio":"1:1","imageSize":"1K"})"));
    ASSERT_EQ(image.at("success"), true) << json::serialize(image);
    // A single read with no waitFor: the task must already be completed when the submission
    // returns.
    EXPECT_EQ(textAt(objectOf(call("GET", "/api/tasks/" + textAt(image, "taskId"))), "status"),
              "completed");

    // A save during the demo keeps the user's own (empty) addresses in the file.
    ASSERT_EQ(call("POST", "/settings", R"({"pollIntervalSec":12})").status, 200);
    proc_->signal(SIGTERM);
    // The process has ended before config.yaml is read back, so the text checked is what it leaves
    // behind.
    EXPECT_EQ(proc_->wait(20s), 0);
    config::setExeDir(dir_.str());
    const auto saved = config::fromYaml(configFile());
    ASSERT_TRUE(saved) << configFile();
    EXPECT_EQ(saved->PollIntervalSec, 12);
    EXPECT_EQ(saved->MKey, "");
    EXPECT_EQ(saved->ZKey, "");
    EXPECT_EQ(saved->MBaseURL, config::DefaultConfig().MBaseURL);
    EXPECT_EQ(saved->ZBaseURL, config::DefaultConfig().ZBaseURL);
    EXPECT_EQ(saved->ImageHosting, config::DefaultConfig().ImageHosting);
    // Searches the raw text, which also catches a loopback address under a key not compared above.
    EXPECT_EQ(configFile().find("127.0.0.1"), std::string::npos) << configFile();
}

TEST_F(DemoProcess, WithoutDemoTheSettingsCarryNoDemoFlag) {
    start({});
    // The key must be absent here; "demo": false would fail as well.
    EXPECT_FALSE(objectOf(call("GET", "/settings")).contains("demo"));
    EXPECT_EQ(log().find("演示模式"), std::string::npos);
    proc_->signal(SIGTERM);
    EXPECT_EQ(proc_->wait(20s), 0);
}

TEST_F(DemoProcess, UnknownArgumentsEndWithExitCode2AndSayWhich) {
    // The last argument is the unknown one in both lists: "--bogus" alone, and "extra" after a
    // valid --demo. ChildProcess is used directly because start() would wait for an API that does
    // not come up.
    for (const auto& args :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--demo", "extra"}}) {
        ChildProcess proc(exe_, dir_.path(), -1, args);
        EXPECT_EQ(proc.wait(10s), 2) << args.back();
        EXPECT_NE(proc.stderrText().find("未知的命令行参数: " + args.back()), std::string::npos)
            << proc.stderrText();
        EXPECT_NE(proc.stderrText().find("--demo"), std::string::npos) << "the usage line";
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "reelvane.log")) << "nothing started";
}
