#pragma once

#include "support/error.h"

#include <boost/json/fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::service {

// How long a task of one provider and model takes from submission to completion: the median of
// the key's last kEstimateWindow completed tasks of it, given only from kMinEstimateSamples on.
inline constexpr int kEstimateWindow = 50;
inline constexpr int kMinEstimateSamples = 5;

struct Estimate {
    std::string Provider;
    std::string Model;
    int Samples = 0;
    std::optional<double> MedianSeconds;
};

// The median of `values` (the mean of the middle two for an even count); none when empty.
std::optional<double> median(std::vector<double> values);

// One entry per model of the catalogue.
Result<std::vector<Estimate>> ComputeEstimates(repository::TaskRepository& repo,
                                               std::string_view apiKey);

// {"estimates":[{"provider","model","samples","medianSeconds"(only when known)}]}
boost::json::value toJson(const std::vector<Estimate>& estimates);

} // namespace reelvane::service
