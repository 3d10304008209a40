#pragma once

#include "api/handler/webhook_handler.h"
#include "api/http_types.h"
#include "support/error.h"

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace reelvane::config {
struct Config;
class ConfigStore;
} // namespace reelvane::config

namespace reelvane::api::handler {

// What the settings answer shows instead of a secret key: empty stays empty, 1 to 8 characters
// become "****", a longer key keeps its first and last 4 characters around "****".
std::string maskAPIKey(std::string_view key);
// A value that is the masked form of a key, sent back unchanged by a client: "****" itself, or a
// value whose 5th to 8th characters are "****".
bool isMasked(std::string_view value);

// The settings as the pages see them: mKey, zKey, llmBaseUrl, llmApiKey (the keys masked), the
// three folders, serverPort, pollIntervalSec, providers, header and defaults (null when absent),
// then notifications and webhooks (their secrets masked).
boost::json::object settingsJson(const config::Config& cfg);

// The settings routes (outside /api, no access key) and the open-folder route.
class SettingsHandler {
public:
    // Shows a path in the desktop's file manager.
    using RevealFn = std::function<Status(const std::string& path)>;

    SettingsHandler(std::shared_ptr<config::ConfigStore> settings, RevealFn reveal,
                    WebhookAddressCheck checkWebhook);

    // The saved settings, plus "demo": true while this run lays the demo gateway over them.
    Response Get(Request& req);
    // Applies the given fields, publishes the new settings, writes config.yaml and creates the
    // data folders. The new settings stay in use even when writing or creating fails.
    Response Save(Request& req);
    Response IsConfigured(Request& req);
    Response GetDefaults(Request& req);
    Response OpenFolder(Request& req);

private:
    std::shared_ptr<config::ConfigStore> settings_;
    RevealFn reveal_;
    WebhookAddressCheck checkWebhook_;
};

// Without `reveal` the desktop's file manager is used; without `checkWebhook` an address is
// checked against the settings' port.
std::shared_ptr<SettingsHandler> NewSettingsHandler(std::shared_ptr<config::ConfigStore> settings,
                                                    SettingsHandler::RevealFn reveal = {},
                                                    WebhookAddressCheck checkWebhook = {});

} // namespace reelvane::api::handler
