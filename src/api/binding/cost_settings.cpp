/*
 * Decodes a cost settings body into a CostSettingsUpdate whose optionals are filled only for
 * settings the caller wants changed. Each key has its own meaning for null: it leaves the unit and
 * the price table alone but clears the budget. Any bad value fails the whole body, so no partial
 * update is returned.
 */
#include "api/binding/cost_settings.h"

#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"
#include "support/utf8.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <cmath>

namespace reelvane::api::binding {

namespace json = boost::json;

namespace {

constexpr double kMaxAmount = 1e12;
constexpr std::size_t kMaxUnitLength = 16;

// Gives nothing for a non-number, a negative number or one above kMaxAmount, and leaves the
// wording of the error to the caller. The kind is tested first because to_number throws on a value
// that is not a number.
std::optional<double> amount(const json::value& v) {
    if (!v.is_number())
        return std::nullopt;
    const double d = v.to_number<double>();
    if (!std::isfinite(d) || d < 0 || d > kMaxAmount)
        return std::nullopt;
    return d;
}

// Only null and "" count; a string of spaces does not, and amount then refuses it.
bool isBlank(const json::value& v) {
    return v.is_null() || (v.is_string() && v.get_string().empty());
}

} // namespace

Result<CostSettingsUpdate> bindCostSettings(std::string_view body) {
    auto parsed = TRY(parseJsonBody(body));
    if (!parsed.is_object())
        return fail(wrongType("CostSettings", "object", parsed));
    const auto& o = parsed.get_object();
    CostSettingsUpdate u;
    if (const auto* v = o.if_contains("unit"); v && !v->is_null()) {
        auto unit = TRY(readText(*v, "CostSettings.unit"));
        if (utf8::length(unit) > kMaxUnitLength)
            return fail(fmt::format("单位过长，最多 {} 个字符", kMaxUnitLength));
        u.Unit = std::move(unit);
    }
    if (const auto* v = o.if_contains("dailyBudget")) {
        if (isBlank(*v)) {
            // Null or "" is a real change here, to no budget, whereas an absent key leaves
            // DailyBudget unset.
            u.DailyBudget = 0;
        } else if (auto budget = amount(*v)) {
            u.DailyBudget = *budget;
        } else {
            return fail("每日预算必须是不小于 0 的数字");
        }
    }
    // An empty object still sets Prices, to an empty table that replaces the old one.
    if (const auto* v = o.if_contains("prices"); v && !v->is_null()) {
        if (!v->is_object())
            return fail(wrongType("CostSettings.prices", "object", *v));
        config::ModelPrices prices;
        for (const auto& [provider, models] : v->get_object()) {
            if (models.is_null())
                continue;
            if (!models.is_object())
                return fail(wrongType(fmt::format("CostSettings.prices.{}", std::string_view(provider)),
                                      "object", models));
            for (const auto& [model, price] : models.get_object()) {
                if (isBlank(price))
                    continue;
                const auto p = amount(price);
                if (!p)
                    return fail(fmt::format("价格必须是不小于 0 的数字: {}/{}",
                                            std::string_view(provider), std::string_view(model)));
                // The provider's entry appears only with its first known price:
                // {"a":{"m":0.5,"n":null},"b":{"n":""}} yields a/m alone and no entry for b.
                prices[std::string(provider)][std::string(model)] = *p;
            }
        }
        u.Prices = std::move(prices);
    }
    return u;
}

} // namespace reelvane::api::binding
