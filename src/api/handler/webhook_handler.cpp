#include "api/handler/webhook_handler.h"

#include "api/binding/json_body.h"
#include "api/binding/settings_update.h"
#include "api/handler/settings_handler.h"
#include "config/config_store.h"
#include "support/time_text.h"
#include "support/uuid.h"
#include "webhook/dispatcher.h"
#include "webhook/event.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace reelvane::api::handler {

namespace json = boost::json;

namespace {

Status checkTarget(const config::WebhookTarget& t, const WebhookAddressCheck& check) {
    if (auto st = check(t.URL); !st)
        return st;
    for (const auto& e : t.Events)
        if (!webhook::isKnownEvent(e))
            return fail(fmt::format("未知的事件: {}", e));
    if (!webhook::isKnownFormat(t.Format))
        return fail(fmt::format("未知的格式: {}（可选 json、ntfy、discord）", t.Format));
    return {};
}

// A masked secret sent back stands for the stored one of the same target.
void keepStoredSecret(config::WebhookTarget& t, const std::vector<config::WebhookTarget>& stored) {
    if (t.Secret.empty() || !isMasked(t.Secret))
        return;
    const auto same = std::ranges::find(stored, t.ID, &config::WebhookTarget::ID);
    t.Secret = same != stored.end() && !t.ID.empty() ? same->Secret : std::string();
}

} // namespace

Result<std::vector<config::WebhookTarget>>
resolveWebhooks(std::vector<config::WebhookTarget> given,
                const std::vector<config::WebhookTarget>& stored, const WebhookAddressCheck& check) {
    if (given.size() > config::kMaxWebhooks)
        return fail(fmt::format("Webhook 最多 {} 个，收到 {} 个", config::kMaxWebhooks, given.size()));
    for (std::size_t i = 0; i < given.size(); ++i) {
        auto& t = given[i];
        if (auto st = checkTarget(t, check); !st)
            return fail(st.error().wrap(fmt::format("Webhook 第 {} 个", i + 1)));
        keepStoredSecret(t, stored);
        if (t.ID.empty()) {
            auto id = newUuidV4();
            if (!id)
                return fail(id.error());
            t.ID = std::move(*id);
        }
    }
    return given;
}

json::array webhooksJson(const std::vector<config::WebhookTarget>& targets) {
    json::array list;
    for (const auto& t : targets) {
        json::array events;
        for (const auto& e : t.Events)
            events.emplace_back(e);
        list.emplace_back(json::object{{"id", t.ID},
                                       {"url", t.URL},
                                       {"events", std::move(events)},
                                       {"format", t.Format},
                                       {"secret", maskAPIKey(t.Secret)}});
    }
    return list;
}

WebhookHandler::WebhookHandler(std::shared_ptr<config::ConfigStore> settings,
                               std::shared_ptr<webhook::Dispatcher> dispatcher)
    : settings_(std::move(settings)), dispatcher_(std::move(dispatcher)) {}

Response WebhookHandler::Test(Request& req) {
    auto doc = binding::parseJsonBody(req.body);
    if (!doc)
        return Response::error(400, doc.error().text);
    auto target = binding::bindWebhookTarget(*doc, "WebhookTarget");
    if (!target)
        return Response::error(400, target.error().text);
    if (auto st = checkTarget(*target, [&](std::string_view url) {
            return dispatcher_->checkTargetAddress(url);
        });
        !st)
        return Response::error(400, st.error().text);
    keepStoredSecret(*target, settings_->snapshot()->Webhooks);
    const webhook::Outcome outcome = dispatcher_->sendTest(req.token, *target);
    json::object o{{"success", outcome.ok()}, {"status", outcome.status}};
    if (!outcome.error.empty())
        o.emplace("error", outcome.error);
    return Response::json(200, o);
}

Response WebhookHandler::Results(Request&) {
    json::array results;
    for (const auto& [id, r] : dispatcher_->lastResults()) {
        json::object o{{"id", id},        {"event", r.event},     {"success", r.success},
                       {"status", r.status}, {"attempt", r.attempt},
                       {"at", toRfc3339(Timestamp{r.at})}};
        if (!r.error.empty())
            o.emplace("error", r.error);
        results.emplace_back(std::move(o));
    }
    return Response::json(200, json::object{{"results", std::move(results)}});
}

std::shared_ptr<WebhookHandler> NewWebhookHandler(std::shared_ptr<config::ConfigStore> settings,
                                                  std::shared_ptr<webhook::Dispatcher> dispatcher) {
    return std::make_shared<WebhookHandler>(std::move(settings), std::move(dispatcher));
}

} // namespace reelvane::api::handler
