#pragma once

#include "api/http_types.h"
#include "config/config.h"
#include "support/error.h"

#include <boost/json/array.hpp>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::webhook {
class Dispatcher;
}

namespace reelvane::api::handler {

// Refuses an address no webhook may use, with the reason.
using WebhookAddressCheck = std::function<Status(std::string_view url)>;

// The list the page saves, checked and made ready to store: at most config::kMaxWebhooks
// targets, each with a usable address, known events and a known format; a target without an id
// gets one; a masked secret sent back keeps the stored secret of the target with the same id.
// The error names the target by its place in the list, counting from 1.
Result<std::vector<config::WebhookTarget>>
resolveWebhooks(std::vector<config::WebhookTarget> given,
                const std::vector<config::WebhookTarget>& stored, const WebhookAddressCheck& check);

// The targets as the settings answer shows them, secrets masked.
boost::json::array webhooksJson(const std::vector<config::WebhookTarget>& targets);

// POST /settings/webhooks/test and GET /settings/webhooks/results (outside /api, no key, like
// the other settings routes).
class WebhookHandler {
public:
    WebhookHandler(std::shared_ptr<config::ConfigStore> settings,
                   std::shared_ptr<webhook::Dispatcher> dispatcher);

    // Body: one target as the page holds it (saved or not). Sends one test event at once and
    // answers {"success","status","error"} with status 200 whatever the target answered.
    Response Test(Request& req);
    // {"results":[{"id","event","success","status","error","attempt","at"}]}: the last attempt
    // sent to each target since the start.
    Response Results(Request& req);

private:
    std::shared_ptr<config::ConfigStore> settings_;
    std::shared_ptr<webhook::Dispatcher> dispatcher_;
};

std::shared_ptr<WebhookHandler> NewWebhookHandler(std::shared_ptr<config::ConfigStore> settings,
                                                  std::shared_ptr<webhook::Dispatcher> dispatcher);

} // namespace reelvane::api::handler
