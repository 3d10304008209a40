// The real desktop program on a virtual display: a copy of reelvane in an empty folder with the
// mock gateway behind it. The page is driven through the program's test hook
// (REELVANE_TEST_PAGE_SCRIPT), which runs a script in the page and prints its result.

#include "config/config.h"
#include "config/paths.h"
#include "mock-gateway/mock_gateway.h"
#include "notification_server.h"
#include "testsupport/child_process.h"
#include "testsupport/loopback_socket.h"
#include "testsupport/temp_dir.h"
#include "x11_windows.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace reelvane;
using namespace reelvane::testutil;
using reelvane::testutil::NotificationServer;
using namespace std::chrono_literals;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kResult = "REELVANE_TEST_RESULT ";

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto mock = mockgateway::MockGateway::start({.finishAfterPolls = 2});
        ASSERT_TRUE(mock) << mock.error().text;
        mock_ = std::move(*mock);
        exe_ = installCopy(REELVANE_DESKTOP_BINARY, dir_.path());
        port_ = freeLoopbackPort();
    }

    void writeConfig() {
        config::setExeDir(dir_.str());
        config::Config cfg = config::DefaultConfig();
        cfg.MKey = "mock-m-key";
        cfg.ZKey = "mock-z-key";
        cfg.MBaseURL = mock_->mBaseUrl();
        cfg.ZBaseURL = mock_->zBaseUrl();
        cfg.ServerPort = port_;
        cfg.PollIntervalSec = 1;
        cfg.Update = config::UpdateConfig{false, mock_->baseUrl() + "/no-feed", ""};
        ASSERT_TRUE(cfg.Save());
    }

    std::unique_ptr<ChildProcess> start(const std::string& script = {}) {
        if (!script.empty())
            setenv("REELVANE_TEST_PAGE_SCRIPT",
                   (fs::path(REELVANE_WINDOW_SCRIPTS) / script).c_str(), 1);
        auto proc = std::make_unique<ChildProcess>(exe_, dir_.path());
        unsetenv("REELVANE_TEST_PAGE_SCRIPT");
        return proc;
    }

    // The JSON the page script returned.
    json::value pageResult(ChildProcess& proc, std::chrono::seconds limit = 150s) {
        std::string line;
        waitFor(
            [&] {
                const std::string out = proc.stdoutText();
                const auto at = out.find(kResult);
                const auto end = out.find('\n', at);
                if (at == std::string::npos || end == std::string::npos)
                    return out.find("REELVANE_TEST_ERROR") != std::string::npos;
                line = out.substr(at + std::strlen(kResult), end - at - std::strlen(kResult));
                return true;
            },
            limit);
        EXPECT_FALSE(line.empty()) << "stdout:\n"
                                   << proc.stdoutText() << "\nstderr:\n"
                                   << proc.stderrText() << "\nlog:\n"
                                   << logText();
        boost::system::error_code ec;
        auto v = json::parse(line, ec);
        return ec ? json::value() : v;
    }

    bool windowShown(const std::string& title, std::chrono::milliseconds limit = 30s) {
        return waitFor(
            [&] {
                const auto t = x11::shownWindowTitles();
                return std::find(t.begin(), t.end(), title) != t.end();
            },
            limit);
    }

    void screenshot(const std::string& name) {
        const fs::path file = fs::path(REELVANE_SCREENSHOTS) / name;
        EXPECT_TRUE(x11::saveScreenshot(file)) << file;
        std::printf("screenshot: %s\n", file.c_str());
    }

    std::string logText() const { return readFile(dir_ / "reelvane.log"); }

    TempDir dir_;
    std::unique_ptr<mockgateway::MockGateway> mock_;
    fs::path exe_;
    std::uint16_t port_ = 0;
};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The parent of process `pid`, from /proc; 0 once it has gone.
pid_t parentOf(pid_t pid) {
    const std::string stat = readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    // The name in parentheses may hold spaces: the fields after it follow its last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// The web content processes started, directly or through a sandbox, by process `ancestor`.
std::vector<pid_t> webProcessesOf(pid_t ancestor) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        const pid_t pid = std::stoi(name);
        if (!readFile(entry.path() / "comm").starts_with("WebKitWebProces"))
            continue;
        for (pid_t p = parentOf(pid); p > 1; p = parentOf(p))
            if (p == ancestor) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

} // namespace

TEST_F(DesktopWindow, DashboardBridgeEventsSecondStartAndClose) {
    writeConfig();
    auto first = start("bridge_and_events.js");
    const auto result = pageResult(*first);
    ASSERT_TRUE(result.is_object());
    const auto& r = result.as_object();
    EXPECT_EQ(r.at("dashboard"), json::value(true)) << "the dashboard did not render";
    EXPECT_EQ(r.at("hasBridge"), json::value(true));
    EXPECT_EQ(r.at("GetAPIURL").as_string(), "http://localhost:" + std::to_string(port_));
    EXPECT_EQ(r.at("IsConfigured"), json::value(true));
    EXPECT_EQ(r.at("GetConfig").at("mKey").as_string(), "mock****-key");
    EXPECT_EQ(r.at("GetConfig").at("serverPort").as_int64(), port_);
    EXPECT_EQ(r.at("GetCurrentVersion").at("version").as_string(), "v1.5.2");
    // The feed address answers 404: the call is rejected with the error's text.
    ASSERT_TRUE(r.contains("CheckForUpdateError")) << json::serialize(r);
    EXPECT_EQ(r.at("CheckForUpdateError").as_string(), "获取最新版本失败: HTTP 状态码: 404");
    EXPECT_EQ(r.at("submit").at("success"), json::value(true)) << json::serialize(r.at("submit"));

    // Every update reached the page twice, as the same bytes: as a desktop event and over the
    // WebSocket.
    const auto& events = r.at("events").as_array();
    const auto& frames = r.at("frames").as_array();
    EXPECT_GE(events.size(), 3u);
    EXPECT_EQ(events, frames);
    for (const auto& e : events)
        EXPECT_EQ(json::parse(e.as_string()).at("type").as_string(), "task_update");

    EXPECT_EQ(r.at("stayedAt").as_string(), "http://127.0.0.1:" + std::to_string(port_));

    screenshot("dashboard.png");
    EXPECT_TRUE(windowShown("Reelvane"));

    // A second start in the same folder hands over to the first and ends at once.
    auto second = start();
    EXPECT_EQ(second->wait(20s), 0) << second->stderrText();
    const auto titles = x11::shownWindowTitles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Reelvane"), 1);
    EXPECT_EQ(count(logText(), "msg=\"启动 Reelvane\""), 1u) << logText();

    ASSERT_TRUE(x11::closeWindowTitled("Reelvane"));
    EXPECT_EQ(first->wait(30s), 0) << first->stderrText();
    const std::string log = logText();
    EXPECT_NE(log.find("msg=\"WebKitGTK 应用已启动\""), std::string::npos) << log;
    const auto closed = log.find("msg=\"WebKitGTK 应用已关闭\"");
    const auto stopped = log.find("msg=内存队列已停止");
    ASSERT_NE(closed, std::string::npos) << log;
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(closed, stopped);
}

// Notifications go to the session bus's notification daemon: one per task, a burst is one notice,
// a batch's end is told, nothing comes once the setting is off, and a click opens the task.
TEST_F(DesktopWindow, NotificationsForTasksAndBatchesAtMostOneASecond) {
    auto daemon = NotificationServer::start();
    ASSERT_TRUE(daemon) << "could not own the notification daemon's name";
    writeConfig();
    auto proc = start("notifications.js");
    const auto result = pageResult(*proc, 300s);
    ASSERT_TRUE(result.is_object());
    const auto& r = result.as_object();
    ASSERT_EQ(r.at("firstDone"), json::value(true)) << json::serialize(r);
    ASSERT_EQ(r.at("batchDone"), json::value(true)) << json::serialize(r);
    ASSERT_EQ(r.at("singleDone"), json::value(true)) << json::serialize(r);
    EXPECT_EQ(r.at("switchedOff"), json::value(true));
    const std::string first(r.at("first").as_string());

    const auto shown = daemon->shown();
    std::string bodies;
    for (const auto& n : shown)
        bodies += "[" + n.body + "] ";
    // The lone task is one notice, not repeated when its download ends. The batch's two
    // completions and its end come as two or three notices, depending on how the polls fell,
    // never more than one a second, with every event in exactly one of them.
    ASSERT_GE(shown.size(), 3u) << bodies;
    ASSERT_LE(shown.size(), 4u) << bodies;
    EXPECT_EQ(shown[0].body, "任务已完成");
    int completions = 0, batchEnds = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& n = shown[i];
        EXPECT_EQ(n.summary, "Reelvane");
        EXPECT_NE(std::find(n.actions.begin(), n.actions.end(), "default"), n.actions.end());
        if (i > 0) {
            EXPECT_GE(n.at - shown[i - 1].at, 900ms) << bodies;
        }
        if (n.body.starts_with("任务已完成"))
            ++completions;
        else if (n.body.starts_with("2 个任务已完成"))
            completions += 2;
        batchEnds += static_cast<int>(count(n.body, "批量任务已结束：2 个完成，0 个失败"));
    }
    EXPECT_EQ(completions, 3) << "none once switched off: " << bodies;
    EXPECT_EQ(batchEnds, 1) << bodies;

    // A click on the lone task's notice opens that task in the window.
    daemon->click(shown[0].id);
    EXPECT_TRUE(waitFor(
        [&] { return logText().find("msg=打开任务 taskId=" + first) != std::string::npos; }, 20s))
        << logText();
    std::this_thread::sleep_for(3s);
    screenshot("notification-opened-task.png");

    ASSERT_TRUE(x11::closeWindowTitled("Reelvane"));
    EXPECT_EQ(proc->wait(30s), 0) << proc->stderrText();
}

// A page that crashes its web process (or runs it out of memory) does not take the program with
// it: the window loads the page again in a new one.
TEST_F(DesktopWindow, ALostWebProcessReloadsThePage) {
    writeConfig();
    auto proc = start("page_text.js");
    const auto result = pageResult(*proc);
    ASSERT_TRUE(result.is_object());
    const auto pageLoads = [&] { return count(proc->stdoutText(), " | GET /\n"); };
    const std::size_t before = pageLoads();
    ASSERT_GE(before, 1u) << proc->stdoutText();

    const auto web = webProcessesOf(proc->pid());
    ASSERT_FALSE(web.empty()) << "no web process below the program";
    for (const pid_t pid : web)
        ::kill(pid, SIGKILL);

    EXPECT_TRUE(waitFor(
        [&] { return logText().find("msg=网页进程已退出，重新加载页面") != std::string::npos; }, 30s))
        << logText();
    EXPECT_TRUE(waitFor([&] { return pageLoads() > before; }, 60s)) << proc->stdoutText();
    EXPECT_FALSE(proc->wait(0ms)) << "the program ended with its web process";
    std::this_thread::sleep_for(2s);
    screenshot("reloaded-after-web-process-loss.png");

    ASSERT_TRUE(x11::closeWindowTitled("Reelvane"));
    EXPECT_EQ(proc->wait(30s), 0) << proc->stderrText();
}

// The prompt's focus glow is a ring cut out by a mask; an engine that ignored the mask would cover
// the card with gold.
TEST_F(DesktopWindow, ThePromptFocusGlowIsARingInTheWindow) {
    writeConfig();
    auto proc = start("prompt_glow.js");
    const auto result = pageResult(*proc);
    ASSERT_TRUE(result.is_object()) << proc->stdoutText();
    const auto& r = result.as_object();
    EXPECT_EQ(r.at("loaded"), true);
    EXPECT_EQ(r.at("opacity"), "1") << "shown while the prompt has focus";
    const std::string composite(r.at("maskComposite").as_string());
    const std::string webkitComposite(r.at("webkitMaskComposite").as_string());
    EXPECT_TRUE(composite.find("exclude") != std::string::npos ||
                webkitComposite.find("xor") != std::string::npos)
        << composite << " / " << webkitComposite;
    EXPECT_EQ(r.at("padding"), "1.5px");
    EXPECT_EQ(r.at("ringVsCard"), (json::array{-1, -1, 2, 2})) << "the ring sits on the card's edge";
    screenshot("create-prompt-focused.png");
    ASSERT_TRUE(x11::closeWindowTitled("Reelvane"));
    EXPECT_EQ(proc->wait(30s), 0) << proc->stderrText();
}

TEST_F(DesktopWindow, PortTakenShowsTheBuiltInPage) {
    const int holder = listenLoopback(port_);
    ASSERT_GE(holder, 0);
    writeConfig();
    auto proc = start("page_text.js");
    const auto result = pageResult(*proc);
    ASSERT_TRUE(result.is_object());
    const std::string text(result.at("text").as_string());
    EXPECT_NE(text.find(std::to_string(port_)), std::string::npos) << text;
    EXPECT_NE(text.find("另一个程序占用"), std::string::npos) << text;
    EXPECT_NE(text.find("server_port"), std::string::npos) << text;
    EXPECT_NE(text.find("config.yaml"), std::string::npos) << text;
    screenshot("port-taken.png");

    proc->signal(SIGTERM); // closes the window like its close button
    EXPECT_EQ(proc->wait(30s), 0) << proc->stderrText();
    EXPECT_NE(logText().find("HTTP 服务错误"), std::string::npos);
    ::close(holder);
}

TEST_F(DesktopWindow, BrokenSettingsShowTheErrorDialog) {
    writeFile(dir_ / "config.yaml", "server_port: [unclosed\n  m_key: : :\n");
    auto proc = start();
    ASSERT_TRUE(windowShown("配置错误")) << proc->stderrText();
    screenshot("config-error.png");
    EXPECT_FALSE(windowShown("Reelvane", 0ms)) << "no main window before a usable start";
    ASSERT_TRUE(x11::closeWindowTitled("配置错误"));
    EXPECT_EQ(proc->wait(20s), 1);
    EXPECT_NE(proc->stderrText().find("加载配置失败"), std::string::npos) << proc->stderrText();
    EXPECT_FALSE(fs::exists(dir_ / "data.db"));
}

TEST_F(DesktopWindow, WithoutADisplayPointsAtTheServer) {
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto proc = start();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(proc->wait(20s), 1);
    EXPECT_NE(proc->stderrText().find("reelvane-server"), std::string::npos) << proc->stderrText();
    EXPECT_FALSE(fs::exists(dir_ / "reelvane.log")) << "nothing started";
}
