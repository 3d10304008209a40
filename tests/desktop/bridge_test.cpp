// The object bound to the web view, without a window: its methods as page scripts see them and
// the events it raises.

#include "desktop/bridge.h"

#include "config/config_store.h"
#include "config/paths.h"
#include "eventbus/channel_bus.h"
#include "support/logger.h"
#include "testsupport/http_server.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <mutex>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// Events arrive through the sink while the test polls count(), so both take the mutex. The
// revealed and opened lists take no lock; tests read them after the Call that filled them has
// returned.
struct Recorder {
    std::mutex mu;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::string> revealed, opened;

    // The returned function keeps a pointer to this Recorder, which must outlive the app using it.
    // In the fixture it does: rec_ is a member, while each app is a local of the test body.
    desktop::EventSink sink() {
        return [this](const std::string& name, const std::string& arg) {
            std::lock_guard lock(mu);
            events.emplace_back(name, arg);
        };
    }
    std::size_t count() {
        std::lock_guard lock(mu);
        return events.size();
    }
};

// GoogleTest builds a new fixture for each test, so folder, settings, bus and recorder start
// fresh. A test edits cfg_ first and calls makeApp() afterwards, because the store and updater are
// built from cfg_ there.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        config::setExeDir(dir_.str());
        ASSERT_TRUE(log::init(config::LogPath()));
        cfg_ = config::DefaultConfig();
        // With the check left on, startup could raise an update event among the forwarded
        // messages. The one test that needs it replaces the whole Update section.
        cfg_.Update->Enabled = false;
    }
    void TearDown() override { log::close(); }

    std::unique_ptr<desktop::App> makeApp() {
        store_ = std::make_shared<config::ConfigStore>(cfg_);
        // The two actions are matched by position. The first records and succeeds, the second
        // records and then fails, so one fixture covers both outcomes.
        desktop::DesktopActions actions{[this](const std::string& folder) -> Status {
                                            rec_.revealed.push_back(folder);
                                            return {};
                                        },
                                        [this](const std::string& address) -> Status {
                                            rec_.opened.push_back(address);
                                            return fail("没有浏览器");
                                        }};
        return std::make_unique<desktop::App>(store_, bus_, updater::New(cfg_.Update), actions);
    }

    // A failed call is reported and then becomes JSON null so the test can go on. Some methods
    // also answer null on success, so only the EXPECT tells the two apart.
    json::value call(desktop::App& app, const char* method) {
        auto r = app.Call(method);
        EXPECT_TRUE(r) << method << ": " << r.error().text;
        return r ? json::parse(*r) : json::value();
    }

    TempDir dir_;
    config::Config cfg_;
    std::shared_ptr<config::ConfigStore> store_;
    std::shared_ptr<eventbus::ChannelBus> bus_ = eventbus::NewChannelBus();
    Recorder rec_;
};

} // namespace

TEST_F(Bridge, GetConfigMasksTheKeysAndShowsElevenKeys) {
    struct Case {
        std::string key;
        std::string masked;
    };
    // Up to eight characters are hidden entirely, since four shown at either end would reveal them
    // all. The 15-character key keeps "sk-1" and "9abc" around four stars.
    const Case cases[] = {
        {"", ""}, {"abcd", "****"}, {"abcdefgh", "****"}, {"sk-123456789abc", "sk-1****9abc"}};
    for (const auto& c : cases) {
        cfg_.MKey = c.key;
        cfg_.LLMAPIKey = c.key;
        auto app = makeApp();
        const auto view = call(*app, "GetConfig").as_object();
        EXPECT_EQ(view.at("mKey").as_string(), c.masked) << c.key;
        EXPECT_EQ(view.at("llmApiKey").as_string(), c.masked) << c.key;
        EXPECT_EQ(view.at("zKey").as_string(), "");
        // The exact size makes a setting added to the view fail here until someone decides whether
        // the page should see it.
        EXPECT_EQ(view.size(), 11u);
        EXPECT_FALSE(view.contains("defaults"));
        EXPECT_TRUE(view.at("providers").is_object());
        EXPECT_EQ(view.at("serverPort").as_int64(), cfg_.ServerPort);
    }
}

TEST_F(Bridge, MethodsAnswerAsJson) {
    cfg_.ServerPort = 9090;
    cfg_.VideoDir = "/srv/videos";
    auto app = makeApp();
    EXPECT_EQ(call(*app, "GetAPIURL"), json::value("http://localhost:9090"));
    EXPECT_EQ(call(*app, "IsConfigured"), json::value(false));

    const auto version = call(*app, "GetCurrentVersion").as_object();
    EXPECT_EQ(version.at("version").as_string(), "v1.5.2");
    EXPECT_TRUE(version.contains("buildTime") && version.contains("gitCommit"));

    EXPECT_TRUE(call(*app, "OpenDataDir").is_null());
    EXPECT_TRUE(call(*app, "OpenConfigDir").is_null());
    // The folders need not exist, because the action only records them. The data folder comes from
    // VideoDir, the config folder from the exe directory.
    EXPECT_EQ(rec_.revealed, (std::vector<std::string>{"/srv/videos", dir_.str()}));

    // An action's error is the call's error, with its text.
    auto opened = app->Call("OpenDownloadPage");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "没有浏览器");
    EXPECT_EQ(rec_.opened, std::vector<std::string>{cfg_.Update->DownloadURL});

    // Names outside the callable set are errors, even though App has a C++ shutdown() of its own.
    EXPECT_FALSE(app->Call("Shutdown"));
    EXPECT_FALSE(app->Call(""));
}

TEST_F(Bridge, ForwardsEveryBusMessageUntilTheBusCloses) {
    auto app = makeApp();
    app->startup(rec_.sink());
    // The second message carries escaped quotes and non-ASCII text, which would come out changed
    // if forwarding escaped it wrongly.
    const std::vector<std::string> sent{
        R"({"type":"task_update","data":{"id":"a","progress":1}})",
        R"({"type":"task_update","data":{"id":"b","note":"\"引号\""}})",
        R"({"type":"task_update","data":{"id":"c"}})"};
    for (const auto& m : sent)
        bus_->Publish(m);
    // Waits up to two seconds (200 × 10 ms). Running out of time is no failure here; the size
    // check below reports it.
    for (int i = 0; i < 200 && rec_.count() < sent.size(); ++i)
        std::this_thread::sleep_for(10ms);

    bus_->Close();
    app->shutdown(); // returns only once the forwarder has ended
    // Published after the forwarder has ended, so it must add no event. That end also lets the
    // checks below read events without the lock.
    bus_->Publish(R"({"late":true})");

    ASSERT_EQ(rec_.events.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(rec_.events[i].first, "task_update");
        // One text argument holding the message's exact bytes.
        EXPECT_EQ(json::parse(rec_.events[i].second).as_string(), sent[i]);
    }
    EXPECT_EQ(bus_->SubscriberCount(), 0u);
    // Closed before reading so the file is complete. TearDown closes it again, so close() has to
    // accept a second call.
    log::close();
    const std::string text = readFile(config::LogPath());
    EXPECT_NE(text.find("msg=\"WebKitGTK 应用已启动\""), std::string::npos) << text;
    EXPECT_NE(text.find("msg=\"WebKitGTK 应用已关闭\""), std::string::npos) << text;
    EXPECT_EQ(text.find("开始检查更新"), std::string::npos) << "updates are off";
}

TEST_F(Bridge, StartupCheckRaisesUpdateAvailable) {
    // Answers whatever is requested with one release, newer than the v1.5.2 the program reports.
    HttpServer feed([](const HttpRequest&) {
        return HttpReply::json(200, R"({"tag_name":"v9.0.0","body":"新功能"})");
    });
    cfg_.Update = config::UpdateConfig{true, feed.url("/latest"), "https://dl.test/"};
    auto app = makeApp();
    app->startup(rec_.sink());
    // Allows up to five seconds, as the check makes an HTTP round trip, and stops at the first
    // event.
    for (int i = 0; i < 500 && rec_.count() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    bus_->Close();
    app->shutdown();

    ASSERT_EQ(rec_.events.size(), 1u);
    EXPECT_EQ(rec_.events[0].first, "update_available");
    // Here the argument is a JSON object, unlike task_update, whose argument is a JSON string
    // wrapping the message.
    const auto info = json::parse(rec_.events[0].second).as_object();
    EXPECT_EQ(info.at("hasUpdate"), json::value(true));
    // The tag's leading "v" is dropped from the latest version, while the log line below keeps it
    // on the current one.
    EXPECT_EQ(info.at("latestVersion").as_string(), "9.0.0");
    EXPECT_EQ(info.at("downloadUrl").as_string(), "https://dl.test/");
    log::close();
    const std::string text = readFile(config::LogPath());
    EXPECT_NE(text.find("msg=开始检查更新..."), std::string::npos) << text;
    EXPECT_NE(text.find("msg=发现新版本 current=v1.5.2 latest=9.0.0"), std::string::npos) << text;
}
