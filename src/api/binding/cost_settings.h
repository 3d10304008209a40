#pragma once

#include "config/config.h"
#include "support/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace reelvane::api::binding {

// The body of POST /settings/costs; an absent field leaves its setting alone.
struct CostSettingsUpdate {
    std::optional<std::string> Unit;
    // 0 for no budget.
    std::optional<double> DailyBudget;
    // Replaces every price; a model given null or "" has an unknown price.
    std::optional<config::ModelPrices> Prices;
};

// {"unit"?: text, "dailyBudget"?: number or null, "prices"?: {provider: {model: number or null}}}.
// A negative or non-numeric price or budget is refused, naming it.
Result<CostSettingsUpdate> bindCostSettings(std::string_view body);

} // namespace reelvane::api::binding
