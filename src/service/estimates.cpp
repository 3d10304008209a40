/*
 * Turns the stored completion times of a key's tasks into medians per provider and model, and
 * writes the list as JSON. ComputeEstimates asks the repository for the recent times, counts them
 * and calls median only where there are enough; toJson leaves the median out where there is none.
 */
#include "service/estimates.h"

#include "repository/task_repository.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace reelvane::service {

std::optional<double> median(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1)
        return upper;
    // nth_element has put nothing larger than upper in front of mid, so the largest value there is
    // the lower middle: 4, 1, 3, 2 gives upper 3, lower 2 and the result 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2;
}

Result<std::vector<Estimate>> ComputeEstimates(repository::TaskRepository& repo,
                                               std::string_view apiKey) {
    auto durations = TRY(repo.GetCompletionDurations(apiKey, kEstimateWindow));
    std::vector<Estimate> out;
    out.reserve(durations.size());
    for (auto& d : durations) {
        // The count is taken before the seconds are moved into median.
        Estimate e{std::move(d.Provider), std::move(d.Model), int(d.Seconds.size()), std::nullopt};
        if (e.Samples >= kMinEstimateSamples)
            e.MedianSeconds = median(std::move(d.Seconds));
        out.push_back(std::move(e));
    }
    return out;
}

boost::json::value toJson(const std::vector<Estimate>& estimates) {
    boost::json::array list;
    for (const auto& e : estimates) {
        boost::json::object entry{
            {"provider", e.Provider}, {"model", e.Model}, {"samples", e.Samples}};
        if (e.MedianSeconds)
            entry["medianSeconds"] = std::llround(*e.MedianSeconds);
        list.push_back(std::move(entry));
    }
    return boost::json::object{{"estimates", std::move(list)}};
}

} // namespace reelvane::service
