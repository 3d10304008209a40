/*
 * Tests the two helpers that keep credentials out of printed URLs: one shortens a URL itself, the
 * other cleans a message that quotes it.
 */
#include "httputil/url_redact.h"

#include <gtest/gtest.h>

using namespace reelvane::httputil;

TEST(HttpUrlRedact, DropsQueryFragmentAndUserInfo) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://z.example/v1beta/models/m:generateContent?key=SECRET",
         "https://z.example/v1beta/models/m:generateContent"},
        {"https://h/p#frag", "https://h/p"},
        {"https://user:pw@h:8443/p?x=1", "https://h:8443/p"},
        {"https://h?key=S", "https://h"},
        {"http://h/a@b/c", "http://h/a@b/c"},
        {"not a url?key=S", "not a url"},
        {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(redactUrl(in), want) << in;
}

TEST(HttpUrlRedact, ScrubsSecretsQuotedInMessages) {
    const std::string url = "https://user:pw@h/p?key=SECRET&x=1";
    // The secret stands here twice, in the full URL and as a bare query, so replacing the whole
    // URL is not enough.
    const auto text =
        scrubUrlSecrets("failed for https://user:pw@h/p?key=SECRET&x=1 (key=SECRET&x=1)", url);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
    EXPECT_EQ(scrubUrlSecrets("plain message", "https://h/p"), "plain message");
}
