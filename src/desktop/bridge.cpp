#include "desktop/bridge.h"

#include "api/handler/settings_handler.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "eventbus/channel_bus.h"
#include "platform/file_manager.h"
#include "platform/open_uri.h"
#include "support/logger.h"
#include "version/version.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <filesystem>

namespace reelvane::desktop {

namespace json = boost::json;

namespace {
// How the bus's batch-end message begins (it is written by one encoder, always alike).
constexpr std::string_view kBatchFinishedPrefix = R"({"type":"batch_finished")";
} // namespace

DesktopActions systemDesktopActions() {
    return {[](const std::string& folder) { return platform::revealInFileManager(folder); },
            platform::openWebAddress};
}

App::App(std::shared_ptr<config::ConfigStore> cfg, std::shared_ptr<eventbus::ChannelBus> eventBus,
         std::shared_ptr<updater::Updater> updater, DesktopActions actions)
    : cfg_(std::move(cfg)), eventBus_(std::move(eventBus)), updater_(std::move(updater)),
      actions_(std::move(actions)) {}

// The joins come from the jthread members themselves. They are declared after emit_ and updater_,
// so both threads have ended before the things they use are destroyed.
App::~App() {
    updateCheck_.request_stop();
}

void App::startup(EventSink emit) {
    // Set before either thread starts, since both read it without a lock.
    emit_ = std::move(emit);
    log::info(fmt::format("{} 应用已启动", kShellName));
    // Subscribed here, not on the thread, so no message published after startup is missed.
    forwarder_ =
        std::jthread([this, inbox = eventBus_->Subscribe()] { forwardEventsToFrontend(inbox); });
    const auto settings = cfg_->snapshot();
    // Missing update settings count as switched off. updateCheck_ then stays an empty thread,
    // which shutdown skips.
    if (settings->Update && settings->Update->Enabled)
        updateCheck_ = std::jthread([this](std::stop_token token) { checkUpdateOnStartup(token); });
}

void App::shutdown() {
    // Asked before waiting for the forwarder, so the check can wind down in the meantime.
    updateCheck_.request_stop();
    if (forwarder_.joinable())
        forwarder_.join();
    if (updateCheck_.joinable())
        updateCheck_.join();
    log::info(fmt::format("{} 应用已关闭", kShellName));
}

void App::forwardEventsToFrontend(std::shared_ptr<eventbus::Inbox> inbox) {
    while (auto message = inbox->receive()) {
        // A prefix test saves parsing each message, but it depends on the type being the first key
        // and on there being no spaces.
        const bool batchEnd = (**message).starts_with(kBatchFinishedPrefix);
        // The message is already JSON and is wrapped once more as a JSON string: {"a":1} goes out
        // as "{\"a\":1}", so a listener receives text that it must parse itself.
        emit_(batchEnd ? "batch_finished" : "task_update",
              json::serialize(json::string_view(**message)));
    }
    eventBus_->Unsubscribe(inbox);
}

void App::checkUpdateOnStartup(std::stop_token token) {
    log::info("开始检查更新...");
    auto result = updater_->CheckUpdate(token);
    if (!result) {
        // A failed check only reaches the log; the page gets an event only when there is a newer
        // version.
        log::debug("检查更新失败", {{"error", result.error()}});
        return;
    }
    if (result->HasUpdate) {
        log::info("发现新版本", {{"current", version::Version}, {"latest", result->LatestVersion}});
        emit_("update_available", json::serialize(updater::toJson(*result)));
        return;
    }
    log::info("当前已是最新版本", {{"version", version::Version}});
}

json::object App::GetConfig() const {
    json::object view = api::handler::settingsJson(*cfg_->snapshot());
    view.erase("defaults");
    view.erase("notifications");
    view.erase("webhooks");
    return view;
}

bool App::IsConfigured() const {
    return cfg_->snapshot()->IsConfigured();
}

Status App::OpenConfigDir() const {
    return actions_.revealFolder(
        std::filesystem::path(config::ConfigPath()).parent_path().string());
}

Status App::OpenDataDir() const {
    return actions_.revealFolder(cfg_->snapshot()->VideoDir);
}

std::string App::GetAPIURL() const {
    return fmt::format("http://localhost:{}", cfg_->snapshot()->ServerPort);
}

Result<updater::UpdateInfo> App::CheckForUpdate(std::stop_token token) const {
    return updater_->CheckUpdate(token);
}

json::object App::GetCurrentVersion() const {
    return {{"version", version::Version},
            {"buildTime", version::BuildTime},
            {"gitCommit", version::GitCommit}};
}

Status App::OpenDownloadPage() const {
    return actions_.openWebAddress(updater_->GetDownloadURL());
}

// Names are matched exactly. A new method needs a branch here and an entry in the bridge script's
// own list, or pages cannot reach it.
Result<std::string> App::Call(std::string_view method, std::stop_token token) const {
    const auto done = [](const Status& st) -> Result<std::string> {
        if (!st)
            return std::unexpected(st.error());
        return std::string("null");
    };
    if (method == "GetConfig")
        return json::serialize(GetConfig());
    if (method == "IsConfigured")
        return std::string(IsConfigured() ? "true" : "false");
    if (method == "OpenConfigDir")
        return done(OpenConfigDir());
    if (method == "OpenDataDir")
        return done(OpenDataDir());
    if (method == "GetAPIURL")
        return json::serialize(json::string(GetAPIURL()));
    if (method == "CheckForUpdate") {
        auto info = CheckForUpdate(token);
        // Unlike the check at startup, this one was asked for by the page, so its error goes back
        // to the caller.
        if (!info)
            return std::unexpected(info.error());
        return json::serialize(updater::toJson(*info));
    }
    if (method == "GetCurrentVersion")
        return json::serialize(GetCurrentVersion());
    if (method == "OpenDownloadPage")
        return done(OpenDownloadPage());
    return fail(fmt::format("未知的方法: {}", method));
}

} // namespace reelvane::desktop
