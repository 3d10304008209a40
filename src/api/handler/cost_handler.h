#pragma once

#include "api/http_types.h"

#include <functional>
#include <memory>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::api::handler {

// What tasks cost: the prices and the daily budget in the settings, the estimate of tasks about to
// be made, and what the key's tasks have cost. Keeps no state.
class CostHandler {
public:
    // `budgetChanged` runs after the settings saved a new budget (the queue looks at it again).
    CostHandler(std::shared_ptr<config::ConfigStore> settings,
                std::shared_ptr<provider::Registry> registry,
                std::shared_ptr<repository::TaskRepository> taskRepo,
                std::function<void()> budgetChanged = {});

    // GET /settings/costs: {"unit","dailyBudget","prices"}.
    Response GetSettings(Request& req);
    // POST /settings/costs with any of those fields.
    Response SaveSettings(Request& req);
    // POST /api/costs/estimate with {"rows":[{"provider","model","duration"?}]}.
    Response Estimate(Request& req);
    // GET /api/spend: today, this month and in all, per provider.
    Response Spend(Request& req);

private:
    std::shared_ptr<config::ConfigStore> settings_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::function<void()> budgetChanged_;
};

std::shared_ptr<CostHandler> NewCostHandler(std::shared_ptr<config::ConfigStore> settings,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<repository::TaskRepository> taskRepo,
                                            std::function<void()> budgetChanged = {});

} // namespace reelvane::api::handler
