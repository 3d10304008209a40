#pragma once

#include "support/error.h"
#include "updater/updater.h"

#include <boost/json/fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::eventbus {
class ChannelBus;
class Inbox;
} // namespace reelvane::eventbus

namespace reelvane::desktop {

// Raises a desktop event towards the pages: the event's name and its one argument as JSON text.
// Called from any thread.
using EventSink = std::function<void(const std::string& name, const std::string& argumentJson)>;

// What the bound methods ask of the desktop. The program uses the platform's; tests record.
struct DesktopActions {
    std::function<Status(const std::string& folder)> revealFolder;
    std::function<Status(const std::string& address)> openWebAddress;
};
DesktopActions systemDesktopActions();

// The object bound to the web view: the methods page scripts may call, the events raised towards
// them, and the window's start and shutdown hooks.
class App {
public:
    App(std::shared_ptr<config::ConfigStore> cfg, std::shared_ptr<eventbus::ChannelBus> eventBus,
        std::shared_ptr<updater::Updater> updater, DesktopActions actions = systemDesktopActions());
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Once the window is up: starts forwarding bus messages as "task_update" events (batch ends
    // as "batch_finished") and, when
    // updates are enabled, one release check. Returns at once.
    void startup(EventSink emit);
    // In the middle of the shutdown steps, after the bus has closed: waits for the forwarder
    // (which ends with the bus) and the release check, and logs.
    void shutdown();

    boost::json::object GetConfig() const;
    bool IsConfigured() const;
    Status OpenConfigDir() const;
    Status OpenDataDir() const;
    std::string GetAPIURL() const;
    Result<updater::UpdateInfo> CheckForUpdate(std::stop_token token = {}) const;
    boost::json::object GetCurrentVersion() const;
    Status OpenDownloadPage() const;

    // Runs the bound method named `method`: its result as JSON text (null for the methods that
    // only report an error), or its error. An unknown name is an error.
    Result<std::string> Call(std::string_view method, std::stop_token token = {}) const;

private:
    void forwardEventsToFrontend(std::shared_ptr<eventbus::Inbox> inbox);
    void checkUpdateOnStartup(std::stop_token token);

    std::shared_ptr<config::ConfigStore> cfg_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<updater::Updater> updater_;
    DesktopActions actions_;
    EventSink emit_;
    std::jthread forwarder_;
    std::jthread updateCheck_;
};

// The name WebKitGTK gives itself in the hook log lines and the start-failure message.
inline constexpr std::string_view kShellName = "WebKitGTK";

} // namespace reelvane::desktop
