#pragma once

#include "config/config.h"
#include "support/time_text.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace reelvane::service {

// The price of one second of the model's video (one picture, for an image provider) in the unit
// of the settings; none when the settings give it none.
std::optional<double> modelPrice(const config::Config& cfg, std::string_view provider,
                                 std::string_view model);

// A task's expected cost in millionths of the unit: the price times the seconds of a video, the
// price of one picture; none when the price is unknown.
std::optional<int64_t> estimateCostMicros(const config::Config& cfg, std::string_view provider,
                                          std::string_view model, bool image, int64_t seconds);

// Where the local day and month of `now` began, as UTC times.
Timestamp localDayStart(const Timestamp& now);
Timestamp localMonthStart(const Timestamp& now);

// Millionths of the unit as the number the answers show.
inline double costValue(int64_t micros) {
    return double(micros) / 1e6;
}

} // namespace reelvane::service
