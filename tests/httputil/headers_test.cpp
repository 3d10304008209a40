/*
 * Pins down the header helpers: names are brought to one canonical spelling, which setHeader uses
 * as the map key, and checkHeader refuses names or values that would break the request's line
 * structure.
 */
#include "httputil/headers.h"

#include <gtest/gtest.h>

using namespace reelvane::httputil;

TEST(HttpHeaders, CanonicalNames) {
    // Each part between hyphens gets one capital and the rest in lower case, even when a part is
    // empty. A name with a space isn't a valid header name and comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"authorization", "Authorization"},
        {"content-type", "Content-Type"},
        {"CONTENT-TYPE", "Content-Type"},
        {"x-api-key", "X-Api-Key"},
        {"x--y", "X--Y"},
        {"etag", "Etag"},
        {"has space", "has space"},
        {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(canonicalHeaderName(in), want) << in;
}

TEST(HttpHeaders, SetReplacesWhateverTheSpelling) {
    Headers h;
    setHeader(h, "content-type", "a");
    setHeader(h, "Content-TYPE", "b");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h.at("Content-Type"), "b");
}

TEST(HttpHeaders, RefusesWhatCouldReshapeTheRequest) {
    EXPECT_TRUE(checkHeader("Authorization", "Bearer abc"));
    EXPECT_TRUE(checkHeader("X-Empty", ""));
    // The explicit length of 3 keeps the NUL and the byte after it; built from the bare literal,
    // the string would end at "a".
    for (const std::string& value :
         std::vector<std::string>{"a\r\nX-Evil: 1", "a\nb", std::string("a\0b", 3)}) {
        const auto st = checkHeader("Authorization", value);
        ASSERT_FALSE(st);
        EXPECT_NE(st.error().text.find("Authorization"), std::string::npos);
        EXPECT_EQ(st.error().text.find(value), std::string::npos) << "the value may be a key";
    }
    for (const char* name : {"", "Bad Name", "Bad:Name", "X\r\nY"})
        EXPECT_FALSE(checkHeader(name, "v")) << name;
}
