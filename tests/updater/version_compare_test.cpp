/*
 * Pins down how version strings are ordered: parsing reduces a string to three numbers, and
 * comparing looks at those numbers alone. The tables therefore hold mostly untidy input such as
 * missing parts, suffixes, prefixes and overflowing digits.
 */
#include "updater/version_compare.h"

#include <gtest/gtest.h>

using reelvane::updater::compareVersions;
using reelvane::updater::parseVersion;

// Missing parts count as zero, so "1.6" equals "1.6.0", and parts compare as numbers, so 10 beats
// 9. "release-2026" is cut at the dash, leaving no digits and thus 0.0.0.
TEST(VersionCompare, Table) {
    struct Case {
        const char* a;
        const char* b;
        int want;
    };
    const Case cases[] = {
        {"v1.5.3", "v1.5.2", 1},
        {"1.5.2", "v1.5.2", 0},
        {"1.5.1", "v1.5.2", -1},
        {"1.6", "1.6.0", 0},
        {"1.10.0", "1.9.9", 1},
        {"1.5.2-beta", "1.5.2", 0},
        {"1.5.2-beta.1", "v1.5.2", 0},
        {"2.0.0+build7", "1.5.2", 1},
        {"release-2026", "0.0.0", 0},
        {"1.5.2.9", "1.5.2", 0},
        {"V1.5.3", "1.5.2", 1}, // an upper-case V is not removed, but digits are found after it
        {"vv1.5.3", "1.5.2", 1},
        {"", "0.0.0", 0},
        {"99999999999999999999999.0.0", "1.0.0", 1}, // saturates instead of wrapping
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(VersionCompare, ParseTakesTheFirstThreeDigitRunsBeforeASuffix) {
    EXPECT_EQ(parseVersion("r7_build12.3-rc4"), (std::array<long long, 3>{7, 12, 3}));
    EXPECT_EQ(parseVersion("2"), (std::array<long long, 3>{2, 0, 0}));
    // The suffix begins at the first character, so nothing is left to parse.
    EXPECT_EQ(parseVersion("-1.2.3"), (std::array<long long, 3>{0, 0, 0}));
}
