/*
 * Checks the shape and uniqueness of 1000 generated UUIDs.
 */
#include "support/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(Uuid, VersionFourLowerCaseAndUnique) {
    // The fixed 4 is the version digit; [89ab] are the digits whose top bits are 10, the variant.
    const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        auto id = reelvane::newUuidV4();
        ASSERT_TRUE(id);
        EXPECT_TRUE(std::regex_match(*id, shape)) << *id;
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}
