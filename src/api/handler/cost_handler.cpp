/*
 * Answers the cost requests: it shows and saves the cost settings, prices planned tasks, and
 * reports what a key's tasks have cost. Reads work on a snapshot of the settings, while a save
 * changes them inside the store's update callback. Amounts are added up as whole micros and turned
 * into display values only when the answer is built. A task without a known price is counted as
 * unknown, so a total can be read together with the number of tasks it may lack.
 */
#include "api/handler/cost_handler.h"

#include "api/binding/cost_settings.h"
#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"
#include "config/config_store.h"
#include "provider/registry.h"
#include "repository/task_repository.h"
#include "service/cost.h"

#include <boost/json.hpp>

namespace reelvane::api::handler {

namespace json = boost::json;

namespace {

constexpr std::size_t kMaxEstimateRows = 10'000;

// Zero and negative budgets both mean "no limit set" to the page and go out as null; 2.5 goes out
// as 2.5.
json::value budgetValue(double budget) {
    return budget > 0 ? json::value(budget) : json::value(nullptr);
}

// Writes prices as provider, then model, then price, the nesting in which cfg.Prices holds them.
json::object toJson(const config::Config& cfg) {
    json::object prices;
    for (const auto& [provider, models] : cfg.Prices) {
        json::object m;
        for (const auto& [model, price] : models)
            m.emplace(model, price);
        prices.emplace(provider, std::move(m));
    }
    return {{"unit", cfg.CostUnit},
            {"dailyBudget", budgetValue(cfg.DailyBudget)},
            {"prices", std::move(prices)}};
}

// Makes one period's answer from its rows, with the totals summed here from the same rows that are
// listed. Rows of 300 and 700 micros give a cost of costValue(1000), so rounding for display
// cannot pile up. No rows give zeros and an empty list.
json::object period(const std::vector<repository::ProviderSpend>& rows) {
    json::array providers;
    int64_t tasks = 0, unknown = 0, micros = 0;
    for (const auto& r : rows) {
        providers.emplace_back(json::object{{"provider", r.Provider},
                                            {"cost", service::costValue(r.CostMicros)},
                                            {"tasks", r.Tasks},
                                            {"unknown", r.Unknown}});
        tasks += r.Tasks;
        unknown += r.Unknown;
        micros += r.CostMicros;
    }
    return {{"cost", service::costValue(micros)},
            {"tasks", tasks},
            {"unknown", unknown},
            {"providers", std::move(providers)}};
}

} // namespace

CostHandler::CostHandler(std::shared_ptr<config::ConfigStore> settings,
                         std::shared_ptr<provider::Registry> registry,
                         std::shared_ptr<repository::TaskRepository> taskRepo,
                         std::function<void()> budgetChanged)
    : settings_(std::move(settings)), registry_(std::move(registry)),
      taskRepo_(std::move(taskRepo)), budgetChanged_(std::move(budgetChanged)) {}

Response CostHandler::GetSettings(Request&) {
    return Response::json(200, toJson(*settings_->snapshot()));
}

Response CostHandler::SaveSettings(Request& req) {
    auto update = binding::bindCostSettings(req.body);
    if (!update)
        return Response::error(400, update.error().text);
    std::optional<Error> failure;
    (void)settings_->update([&](config::Config& cfg) -> Status {
        // Only fields that were given are written; the others keep their stored values. Prices
        // replaces the whole table, so a model left out of a given table loses its price.
        if (update->Unit)
            cfg.CostUnit = *update->Unit;
        if (update->DailyBudget)
            cfg.DailyBudget = *update->DailyBudget;
        if (update->Prices)
            cfg.Prices = *update->Prices;
        if (auto st = cfg.Save(); !st)
            failure = st.error().wrap("保存配置失败");
        return {};
    });
    // A save that does not name the budget does not call back. The function may be empty, as it is
    // by default, and calling an empty std::function throws.
    if (update->DailyBudget && budgetChanged_)
        budgetChanged_();
    if (failure)
        return Response::error(500, failure->text);
    return Response::message("配置已保存");
}

Response CostHandler::Estimate(Request& req) {
    auto parsed = binding::parseJsonBody(req.body);
    if (!parsed)
        return Response::error(400, parsed.error().text);
    // A body that is no object and an object without `rows` both end as null here and share the
    // answer below.
    const auto* rows = parsed->is_object() ? parsed->get_object().if_contains("rows") : nullptr;
    if (!rows || !rows->is_array())
        return Response::error(400, "rows 必须是列表");
    if (rows->get_array().size() > kMaxEstimateRows)
        return Response::error(400, "rows 最多 10000 行");
    // Taken once, so that all rows and the unit come from the same settings even if a save lands
    // meanwhile.
    const auto cfg = settings_->snapshot();
    json::array out;
    int64_t total = 0, unknown = 0;
    for (std::size_t i = 0; i < rows->get_array().size(); ++i) {
        const auto& row = rows->get_array()[i];
        if (!row.is_object())
            return Response::error(400, binding::wrongType("rows[]", "object", row).text);
        // The index is part of the name, so an error in the third row points at rows[2].
        binding::ObjectReader r(row.get_object(), "rows[" + std::to_string(i) + "]");
        std::string provider, model;
        int duration = 0;
        r.text("provider", provider);
        r.text("model", model);
        r.integer("duration", duration);
        if (auto st = r.status(); !st)
            return Response::error(400, st.error().text);
        // An unknown provider is no error: it yields no estimate, and the row gets a null cost.
        const auto prov = registry_->Get(provider);
        const bool image = prov && prov->Type() == provider::TypeImage;
        // A duration that is missing, zero or negative is priced as 10; a given 8 is priced as 8.
        const auto micros = prov ? service::estimateCostMicros(*cfg, provider, model, image,
                                                               duration > 0 ? duration : 10)
                                 : std::nullopt;
        // Rows of 200 micros, no price and 300 micros give a total of 500 and an unknown count of
        // 1. The output keeps one entry per input row, in order, so the page can match them by
        // index.
        if (micros)
            total += *micros;
        else
            ++unknown;
        out.emplace_back(json::object{
            {"cost", micros ? json::value(service::costValue(*micros)) : json::value(nullptr)}});
    }
    return Response::json(200, json::object{{"unit", cfg->CostUnit},
                                            {"rows", std::move(out)},
                                            {"total", service::costValue(total)},
                                            {"unknown", unknown}});
}

Response CostHandler::Spend(Request& req) {
    // Read once, so the day and the month start from the same instant even when midnight passes
    // during the request.
    const Timestamp now = nowUtc();
    // Limited to the caller's key; both starts are those of the local calendar, not of UTC.
    auto spend = taskRepo_->GetSpend(req.apiKey, service::localDayStart(now),
                                     service::localMonthStart(now));
    if (!spend)
        return Response::error(500, spend.error().text);
    const auto cfg = settings_->snapshot();
    json::object o{{"unit", cfg->CostUnit},
                   {"today", period(spend->Today)},
                   {"month", period(spend->Month)},
                   {"total", period(spend->All)},
                   {"dailyBudget", budgetValue(cfg->DailyBudget)}};
    // The budget is compared with spending across keys, so this sum takes no key. It is an extra:
    // when there is no budget, or the query fails, the field is left out and the rest of the
    // answer still goes.
    if (cfg->DailyBudget > 0)
        if (auto spent = taskRepo_->GetSpentSince(service::localDayStart(now)))
            o.emplace("spentTodayAllKeys", service::costValue(*spent));
    return Response::json(200, o);
}

std::shared_ptr<CostHandler> NewCostHandler(std::shared_ptr<config::ConfigStore> settings,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<repository::TaskRepository> taskRepo,
                                            std::function<void()> budgetChanged) {
    return std::make_shared<CostHandler>(std::move(settings), std::move(registry),
                                         std::move(taskRepo), std::move(budgetChanged));
}

} // namespace reelvane::api::handler
