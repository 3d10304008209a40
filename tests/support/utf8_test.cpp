/*
 * Checks counting, validating and appending UTF-8 code points.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace reelvane;

TEST(Utf8, LengthCountsCodePointsAndEachBadByte) {
    // An encoded surrogate is invalid, so its three bytes count as 3; a character cut short after
    // two bytes counts as 2.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0}, {"abc", 3}, {"中文", 2}, {"😀a", 2}, {"\xff\xfe", 2}, {"\xe4\xb8", 2}, {"\xc0\xaf", 2},
        {"\xed\xa0\x80", 3},
    };
    for (const auto& [s, n] : cases)
        EXPECT_EQ(utf8::length(s), n) << s;
    EXPECT_TRUE(utf8::isValid("中文😀"));
    EXPECT_FALSE(utf8::isValid("\xed\xa0\x80"));
}

TEST(Utf8, AppendRoundTrips) {
    std::string s;
    // One character for each encoded length, from one to four bytes.
    for (char32_t cp : {U'a', U'é', U'中', U'😀'})
        utf8::append(s, cp);
    EXPECT_EQ(s, "aé中😀");
}
