/*
 * Checks turning timestamps into database text and RFC 3339 text and back, including malformed
 * text and years out of range.
 */
#include "support/time_text.h"

#include <gtest/gtest.h>

using namespace reelvane;
using namespace std::chrono;

namespace {
// `sinceMidnight` is in UTC; the offset only changes how the instant is written, so 02:00 with
// eight hours reads 10:00+08:00.
Timestamp at(sys_days d, nanoseconds sinceMidnight, seconds offset = seconds(0)) {
    return Timestamp{d + sinceMidnight, offset};
}
} // namespace

TEST(TimeText, DatabaseAndRfc3339Forms) {
    const sys_days day = 2026y / January / 10;
    struct Case {
        Timestamp t;
        std::string db, rfc;
    };
    // Fractions lose their trailing zeros, and an offset can change the date: 01:00 UTC at -04:30
    // is 20:30 the day before.
    const Case cases[] = {
        {at(day, hours(2) + minutes(31) + seconds(49) + microseconds(123400)), "2026-01-10 02:31:49.1234+00:00",
         "2026-01-10T02:31:49.1234Z"},
        {at(day, hours(2) + minutes(31) + seconds(49)), "2026-01-10 02:31:49+00:00", "2026-01-10T02:31:49Z"},
        {at(day, hours(2) + nanoseconds(1), hours(8)), "2026-01-10 10:00:00.000000001+08:00",
         "2026-01-10T10:00:00.000000001+08:00"},
        {at(day, hours(1), -(hours(4) + minutes(30))), "2026-01-09 20:30:00-04:30", "2026-01-09T20:30:00-04:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toDbText(c.t), c.db);
        EXPECT_EQ(toRfc3339(c.t), c.rfc);
        auto back = parseDbText(c.db);
        ASSERT_TRUE(back) << c.db;
        EXPECT_EQ(*back, c.t) << c.db;
        auto fromRfc = parseRfc3339(c.rfc);
        ASSERT_TRUE(fromRfc) << c.rfc;
        EXPECT_EQ(*fromRfc, c.t) << c.rfc;
    }
}

TEST(TimeText, RejectsMalformedText) {
    for (const char* bad : {"", "2026-01-10", "2026-13-10 00:00:00+00:00", "2026-01-10 25:00:00+00:00",
                            "2026-01-10 00:00:00", "2026-01-10 00:00:00.+00:00", "2026-01-10 00:00:00+0000x"})
        EXPECT_FALSE(parseDbText(bad)) << bad;
}

// Years the nanosecond clock cannot hold are clamped to its ends, with their offset kept.
TEST(TimeText, FarDatesAreClampedNotOverflowed) {
    const auto late = parseRfc3339("9999-12-31T23:59:59.5+14:00");
    ASSERT_TRUE(late);
    // A signed 64-bit count of nanoseconds since 1970 ends on 2262-04-11 in UTC, which at +14:00
    // already reads as the 12th; the prefix below accepts either day.
    EXPECT_GT(late->at, parseRfc3339("2262-01-01T00:00:00Z")->at);
    EXPECT_TRUE(toRfc3339(*late).starts_with("2262-04-1")) << toRfc3339(*late);
    const auto early = parseDbText("0001-01-01 00:00:00-12:00");
    ASSERT_TRUE(early);
    // The lower end of the clock lies in September 1677.
    EXPECT_LT(early->at, parseRfc3339("1678-12-31T00:00:00Z")->at);
    EXPECT_FALSE(toDbText(*early).empty());
}

TEST(TimeText, NowUtcHasZeroOffset) { EXPECT_EQ(nowUtc().offset, seconds(0)); }
