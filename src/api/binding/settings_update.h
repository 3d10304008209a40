#pragma once

#include "config/config.h"
#include "support/error.h"

#include <boost/json/fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace reelvane::api::binding {

// The body of a settings save. Every field is optional: missing and null both mean "not given",
// which differs from an empty value.
struct SettingsUpdate {
    std::optional<std::string> MKey;
    std::optional<std::string> ZKey;
    std::optional<std::string> LLMBaseURL;
    std::optional<std::string> LLMAPIKey;
    std::optional<std::string> VideoDir;
    std::optional<std::string> ThumbDir;
    std::optional<std::string> ImageDir;
    std::optional<int> ServerPort;
    std::optional<int> PollIntervalSec;
    // Entries given as null are left out: they neither add nor replace an entry.
    std::optional<config::Catalogue> Providers;
    std::optional<config::HeaderConfig> Header;
    std::optional<bool> Notifications;
    // The whole list of webhook targets as the page holds it; replaces the stored list.
    std::optional<std::vector<config::WebhookTarget>> Webhooks;
};

// One webhook target of a JSON body: {"id","url","events","format","secret"}, each optional
// ("format" defaults to "json"). Errors name `where`.
Result<config::WebhookTarget> bindWebhookTarget(const boost::json::value& value, const std::string& where);

// Decodes the body; fails with the decoder's message ("EOF" for an empty body). A body of null is
// an update that gives nothing.
Result<SettingsUpdate> bindSettingsUpdate(std::string_view body);

// The `filePath` of an open-folder body; none when the body does not decode or holds no path.
std::optional<std::string> bindOpenFolderPath(std::string_view body);

} // namespace reelvane::api::binding
