/*
 * Turns instants into text and back together with the zone offset they carry. The stored instant
 * is UTC: split() adds the offset before breaking a time into the fields the three writers print,
 * and parse() subtracts it again. Both public parsers run parse() with the same switches, so a
 * space or a "T", a "Z" or a numeric offset is taken by either. Times beyond the nanosecond range
 * are held to whole seconds near its ends.
 */
#include "support/time_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace reelvane {

using namespace std::chrono;

namespace {

struct Parts {
    int year;
    unsigned month, day, hour, minute, second;
    int64_t nanos;
};

// In whole seconds first: adding the offset to a time at the edge of the nanosecond range would
// overflow.
Parts split(const Timestamp& t) {
    // floor, unlike a cast, keeps the fraction from going negative before 1970: one nanosecond
    // before the epoch is second -1 plus 999,999,999 ns.
    const auto whole = floor<seconds>(t.at);
    const int64_t nanos = (t.at - whole).count();
    const sys_seconds local = whole + t.offset;
    const auto days = floor<std::chrono::days>(local);
    const year_month_day ymd{days};
    const auto secs = local - days;
    return Parts{int(ymd.year()),
                 unsigned(ymd.month()),
                 unsigned(ymd.day()),
                 unsigned(secs.count() / 3600),
                 unsigned(secs.count() / 60 % 60),
                 unsigned(secs.count() % 60),
                 nanos};
}

// Compares in whole seconds and converts only afterwards, since turning a far date into fine ticks
// first would overflow.
template <class Duration> sys_time<Duration> clampTo(sys_seconds t) {
    // Rounded up because the minimum is not a whole second with nanosecond ticks: about
    // -9223372036.85 becomes -9223372036.
    constexpr auto lo = ceil<seconds>(sys_time<Duration>::min());
    // A second short of the end, so a fraction can still be added.
    constexpr auto hi = floor<seconds>(sys_time<Duration>::max()) - seconds(1);
    return sys_time<Duration>(std::clamp(t, lo, hi));
}

// Padding to nine digits keeps the leading zeros: 5,000,000 ns is "005000000" and ends as ".005".
// With minDigits 0 a zero fraction vanishes together with its point.
std::string fraction(int64_t nanos, int minDigits) {
    std::string digits = fmt::format("{:09d}", nanos);
    while (int(digits.size()) > minDigits && digits.back() == '0')
        digits.pop_back();
    return digits.empty() ? std::string() : "." + digits;
}

// The sign is split off first, so that -19800 seconds gives "-05:30" and not a minus on both
// numbers.
std::string offsetText(seconds offset, bool zuluForZero) {
    if (offset == seconds(0) && zuluForZero)
        return "Z";
    const auto total = offset.count();
    const auto mag = total < 0 ? -total : total;
    return fmt::format("{}{:02d}:{:02d}", total < 0 ? '-' : '+', mag / 3600, mag / 60 % 60);
}

// Reads the text from left to right. number() and literal() move on only when they match, which
// lets a caller try alternatives in turn.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}

    bool number(int digits, int& out) {
        if (pos_ + digits > s_.size())
            return false;
        auto [p, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + digits, out);
        // Stopping early is a failure: "5:" read as two digits ends at the colon.
        if (ec != std::errc() || p != s_.data() + pos_ + digits)
            return false;
        pos_ += digits;
        return true;
    }
    bool literal(char c) {
        if (pos_ >= s_.size() || s_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
    bool atEnd() const { return pos_ == s_.size(); }
    char next() { return pos_ < s_.size() ? s_[pos_++] : '\0'; }
    bool digitAhead() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

Result<Timestamp> parse(std::string_view text, bool allowT, bool allowZ) {
    const auto bad = [&] { return fail(fmt::format("invalid time text \"{}\"", text)); };
    Cursor c(text);
    int y, mo, d, h, mi, s;
    if (!c.number(4, y) || !c.literal('-') || !c.number(2, mo) || !c.literal('-') || !c.number(2, d))
        return bad();
    if (!c.literal(' ') && !(allowT && (c.literal('T') || c.literal('t'))))
        return bad();
    if (!c.number(2, h) || !c.literal(':') || !c.number(2, mi) || !c.literal(':') || !c.number(2, s))
        return bad();
    int64_t nanos = 0;
    if (c.literal('.')) {
        int digits = 0;
        while (c.digitAhead()) {
            const int v = c.next() - '0';
            if (digits < 9)
                nanos = nanos * 10 + v;
            ++digits;
        }
        if (digits == 0)
            return bad();
        // Scales a short fraction to nanoseconds: ".5" is 5 followed by eight zeros, 500,000,000.
        // Digits past the ninth were read but dropped, so long fractions are cut, not rounded.
        for (int i = digits; i < 9; ++i)
            nanos *= 10;
    }
    seconds offset{0};
    if (allowZ && (c.literal('Z') || c.literal('z'))) {
        // UTC
    } else {
        // At the end of the text next() gives '\0', which is neither sign, so a time without an
        // offset is refused.
        const char sign = c.next();
        int oh, om;
        if ((sign != '+' && sign != '-') || !c.number(2, oh) || !c.literal(':') || !c.number(2, om))
            return bad();
        offset = seconds(oh * 3600 + om * 60) * (sign == '-' ? -1 : 1);
    }
    if (!c.atEnd())
        return bad();
    const year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    // Digit counts alone would let 2026-02-30 through; ok() catches it. A leap second written as
    // 60 is refused too.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59)
        return bad();
    // 02:31:49+08:00 becomes 18:31:49 UTC on the day before.
    const sys_seconds at = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) - offset;
    auto clamped = clampTo<nanoseconds>(at);
    // A clamped time gets no fraction, as it no longer is the second that was written.
    if (floor<seconds>(clamped) == at)
        clamped += nanoseconds(nanos);
    return Timestamp{clamped, offset};
}

} // namespace

seconds localOffset(system_clock::time_point t) {
    const std::time_t tt = system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // Seconds east of UTC, with any daylight saving in force at `t` included.
    return seconds(tm.tm_gmtoff);
}

Timestamp nowUtc() { return Timestamp{time_point_cast<nanoseconds>(system_clock::now()), seconds(0)}; }

Timestamp nowLocal() {
    const auto now = system_clock::now();
    return Timestamp{time_point_cast<nanoseconds>(now), localOffset(now)};
}

std::string toDbText(const Timestamp& t) {
    const Parts p = split(t);
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}{}{}", p.year, p.month, p.day, p.hour,
                       p.minute, p.second, fraction(p.nanos, 0), offsetText(t.offset, false));
}

Result<Timestamp> parseDbText(std::string_view text) { return parse(text, true, true); }

std::string toRfc3339(const Timestamp& t) {
    const Parts p = split(t);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}{}", p.year, p.month, p.day, p.hour,
                       p.minute, p.second, fraction(p.nanos, 0), offsetText(t.offset, true));
}

Result<Timestamp> parseRfc3339(std::string_view text) { return parse(text, true, true); }

std::string toLogTime(system_clock::time_point t) {
    const Timestamp ts{time_point_cast<nanoseconds>(t), localOffset(t)};
    const Parts p = split(ts);
    // Milliseconds are cut, not rounded: 7,999,999 ns prints as ".007", and no carry into the
    // seconds can arise.
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}{}", p.year, p.month, p.day, p.hour,
                       p.minute, p.second, p.nanos / 1'000'000, offsetText(ts.offset, true));
}

int64_t unixMillis(system_clock::time_point t) {
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

system_clock::time_point clampToClock(sys_seconds t) {
    return clampTo<system_clock::duration>(t);
}

} // namespace reelvane
