#include "api/handler/settings_handler.h"

#include "api/binding/settings_update.h"
#include "config/config_json.h"
#include "config/config_store.h"
#include "platform/file_manager.h"
#include "support/utf8.h"
#include "webhook/address_check.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::api::handler {

namespace json = boost::json;

namespace {

constexpr std::string_view kMask = "****";
constexpr std::string_view MsgSaved = "配置已保存";
constexpr std::string_view MsgNoPath = "文件路径不能为空";
constexpr std::string_view MsgNoFileManager = "无法在文件管理器中显示该文件";
constexpr int kMaxPort = 65535;
// Longer would leave tasks unwatched for hours, and the gateways' links can expire before the
// next look.
constexpr int kMaxPollIntervalSec = 3600;

// Whether a JSON text holds an escaped NUL character, the only way JSON spells one. config.yaml
// cannot hold it as it is: the saved file would come back changed, or stop the next start.
bool holdsNul(std::string_view body) {
    for (std::size_t at = body.find("u0000"); at != std::string_view::npos;
         at = body.find("u0000", at + 1)) {
        std::size_t slashes = 0;
        while (slashes < at && body[at - 1 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 1)
            return true;
    }
    return false;
}

// Values that would be saved and then leave the next start without its API, or the tasks without
// a watch. Checked before anything is applied, so a refused body changes nothing.
Status checkUpdate(const binding::SettingsUpdate& u) {
    if (u.ServerPort && *u.ServerPort > kMaxPort)
        return fail(fmt::format("端口号无效: {}，端口号最大为 {}", *u.ServerPort, kMaxPort));
    if (u.PollIntervalSec && *u.PollIntervalSec > kMaxPollIntervalSec)
        return fail(fmt::format("轮询间隔无效: {} 秒，最长为 {} 秒：更长会让任务长时间无人跟进，网关的视频链接也可能先过期",
                                *u.PollIntervalSec, kMaxPollIntervalSec));
    return {};
}

void applySecret(std::string& stored, const std::optional<std::string>& given) {
    if (given && !given->empty() && !isMasked(*given))
        stored = *given;
}

void applyFolder(std::string& stored, const std::optional<std::string>& given) {
    if (given && !given->empty())
        stored = *given;
}

void applyNumber(int& stored, const std::optional<int>& given) {
    if (given && *given > 0)
        stored = *given;
}

void applyUpdate(config::Config& cfg, const binding::SettingsUpdate& u) {
    applySecret(cfg.MKey, u.MKey);
    applySecret(cfg.ZKey, u.ZKey);
    applySecret(cfg.LLMAPIKey, u.LLMAPIKey);
    if (u.LLMBaseURL)
        cfg.LLMBaseURL = *u.LLMBaseURL;
    applyFolder(cfg.VideoDir, u.VideoDir);
    applyFolder(cfg.ThumbDir, u.ThumbDir);
    applyFolder(cfg.ImageDir, u.ImageDir);
    applyNumber(cfg.ServerPort, u.ServerPort);
    applyNumber(cfg.PollIntervalSec, u.PollIntervalSec);
    if (u.Providers) {
        if (!cfg.Providers)
            cfg.Providers.emplace();
        // Each given entry replaces the stored one whole; entries not named stay.
        for (const auto& [name, entry] : *u.Providers)
            cfg.Providers->insert_or_assign(name, entry);
    }
    if (u.Header)
        cfg.Header = *u.Header;
    if (u.Notifications)
        cfg.Notifications = *u.Notifications;
    if (u.Webhooks)
        cfg.Webhooks = *u.Webhooks;
}

} // namespace

namespace {

// The byte offset of the code point numbered `n` (counting from 0), or the size of `s`.
std::size_t offsetOfChar(std::string_view s, std::size_t n) {
    std::size_t pos = 0;
    for (; n > 0 && pos < s.size(); --n)
        (void)utf8::decode(s, pos);
    return pos;
}

} // namespace

std::string maskAPIKey(std::string_view key) {
    if (key.empty())
        return {};
    const std::size_t chars = utf8::length(key);
    if (chars <= 8)
        return std::string(kMask);
    // Cut on characters, so a key with non-ASCII characters never gives broken UTF-8.
    const std::string_view head = key.substr(0, offsetOfChar(key, 4));
    const std::string_view tail = key.substr(offsetOfChar(key, chars - 4));
    return std::string(head).append(kMask).append(tail);
}

bool isMasked(std::string_view value) {
    if (value == kMask)
        return true;
    const std::size_t from = offsetOfChar(value, 4);
    return value.substr(from, kMask.size()) == kMask;
}

json::object settingsJson(const config::Config& cfg) {
    json::object o;
    o.emplace("mKey", maskAPIKey(cfg.MKey));
    o.emplace("zKey", maskAPIKey(cfg.ZKey));
    o.emplace("llmBaseUrl", cfg.LLMBaseURL);
    o.emplace("llmApiKey", maskAPIKey(cfg.LLMAPIKey));
    o.emplace("videoDir", cfg.VideoDir);
    o.emplace("thumbDir", cfg.ThumbDir);
    o.emplace("imageDir", cfg.ImageDir);
    o.emplace("serverPort", cfg.ServerPort);
    o.emplace("pollIntervalSec", cfg.PollIntervalSec);
    o.emplace("providers", cfg.Providers ? json::value(config::toJson(*cfg.Providers)) : nullptr);
    o.emplace("header", cfg.Header ? json::value(config::toJson(*cfg.Header)) : nullptr);
    o.emplace("defaults", cfg.Defaults ? json::value(config::toJson(*cfg.Defaults)) : nullptr);
    o.emplace("notifications", cfg.Notifications);
    o.emplace("webhooks", webhooksJson(cfg.Webhooks));
    return o;
}

SettingsHandler::SettingsHandler(std::shared_ptr<config::ConfigStore> settings, RevealFn reveal,
                                 WebhookAddressCheck checkWebhook)
    : settings_(std::move(settings)), reveal_(std::move(reveal)),
      checkWebhook_(std::move(checkWebhook)) {}

Response SettingsHandler::Get(Request&) {
    // The saved settings: the page edits what config.yaml keeps, never a run's stand-in keys.
    auto o = settingsJson(*settings_->saved());
    // The only run override is the demo mode's; the pages show a badge for it.
    if (settings_->hasRunOverride())
        o.emplace("demo", true);
    return Response::json(200, o);
}

Response SettingsHandler::Save(Request& req) {
    auto update = binding::bindSettingsUpdate(req.body);
    if (!update)
        return Response::error(400, update.error().text);
    if (auto st = checkUpdate(*update); !st)
        return Response::error(400, st.error().text);
    if (holdsNul(req.body))
        return Response::error(400, "设置中不能含有空字符 (\\u0000)");
    if (update->Webhooks) {
        auto webhooks = resolveWebhooks(std::move(*update->Webhooks), settings_->saved()->Webhooks,
                                        checkWebhook_);
        if (!webhooks)
            return Response::error(400, webhooks.error().text);
        update->Webhooks = std::move(*webhooks);
    }

    // The file is written and the folders are made under the writers' lock, so concurrent saves
    // leave the file holding the settings that were published last. A failure there still
    // publishes the new settings: they stay in use until the next start.
    std::optional<Error> failure;
    (void)settings_->update([&](config::Config& cfg) -> Status {
        applyUpdate(cfg, *update);
        if (auto st = cfg.Save(); !st)
            failure = st.error().wrap("保存配置失败");
        else if (auto dirs = cfg.EnsureDirectories(); !dirs)
            failure = dirs.error().wrap("创建目录失败");
        return {};
    });
    if (failure)
        return Response::error(500, failure->text);
    return Response::message(MsgSaved);
}

Response SettingsHandler::IsConfigured(Request&) {
    return Response::json(200, json::object{{"configured", settings_->snapshot()->IsConfigured()}});
}

Response SettingsHandler::GetDefaults(Request&) {
    const auto cfg = settings_->snapshot();
    const auto defaults = cfg->Defaults ? *cfg->Defaults : *config::DefaultConfig().Defaults;
    return Response::json(200, config::toJson(defaults));
}

Response SettingsHandler::OpenFolder(Request& req) {
    const auto path = binding::bindOpenFolderPath(req.body);
    if (!path)
        return Response::error(400, MsgNoPath);
    // The desktop's own words (often English, naming no file manager) follow ours.
    if (auto st = reveal_(*path); !st)
        return Response::error(500, st.error().wrap(MsgNoFileManager).text);
    return Response::json(200, json::object{{"success", true}});
}

std::shared_ptr<SettingsHandler> NewSettingsHandler(std::shared_ptr<config::ConfigStore> settings,
                                                    SettingsHandler::RevealFn reveal,
                                                    WebhookAddressCheck checkWebhook) {
    if (!reveal)
        reveal = [](const std::string& path) { return platform::revealInFileManager(path); };
    if (!checkWebhook)
        checkWebhook = [settings](std::string_view url) {
            return webhook::checkAddress(url, {settings->snapshot()->ServerPort});
        };
    return std::make_shared<SettingsHandler>(std::move(settings), std::move(reveal),
                                             std::move(checkWebhook));
}

} // namespace reelvane::api::handler
