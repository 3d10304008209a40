/*
 * Prices tasks from the settings and finds where the local day and month began, so that spending
 * can be summed from there. An estimate goes through the price lookup and becomes a whole number
 * of millionths; the two start functions turn a moment into its local date and that date's
 * midnight back into UTC.
 */
#include "service/cost.h"

#include <cmath>

namespace reelvane::service {

namespace {

using namespace std::chrono;

// The UTC time of local midnight on the local date `day`.
Timestamp utcOfLocalMidnight(sys_days day) {
    // The offset in force at that midnight, found from the offset of the moment itself.
    auto guess = sys_time<nanoseconds>(day) - localOffset(time_point_cast<system_clock::duration>(
                                                  sys_time<nanoseconds>(day)));
    // A clock change can lie between the first moment asked about and the real midnight, so the
    // offset is looked up again at the guess.
    const auto offset = localOffset(time_point_cast<system_clock::duration>(guess));
    return Timestamp{sys_time<nanoseconds>(day) - offset, seconds(0)};
}

sys_days localDate(const Timestamp& now) {
    return floor<days>(now.at + localOffset(time_point_cast<system_clock::duration>(now.at)));
}

} // namespace

Timestamp localDayStart(const Timestamp& now) {
    return utcOfLocalMidnight(localDate(now));
}

Timestamp localMonthStart(const Timestamp& now) {
    const year_month_day ymd{localDate(now)};
    return utcOfLocalMidnight(sys_days(ymd.year() / ymd.month() / 1));
}

std::optional<double> modelPrice(const config::Config& cfg, std::string_view provider,
                                 std::string_view model) {
    const auto p = cfg.Prices.find(provider);
    if (p == cfg.Prices.end())
        return std::nullopt;
    const auto m = p->second.find(model);
    if (m == p->second.end())
        return std::nullopt;
    return m->second;
}

std::optional<int64_t> estimateCostMicros(const config::Config& cfg, std::string_view provider,
                                          std::string_view model, bool image, int64_t seconds) {
    const auto price = modelPrice(cfg, provider, model);
    if (!price)
        return std::nullopt;
    const double units = image ? 1.0 : double(std::max<int64_t>(seconds, 0));
    // A price of 0.05 for 8 seconds gives 400000; for a picture the seconds are ignored and it
    // gives 50000.
    return int64_t(std::llround(*price * units * 1e6));
}

} // namespace reelvane::service
