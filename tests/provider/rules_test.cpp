// The pure helpers behind the providers: status words, loose JSON members, texts and encodings.
#include "provider/geminiimg/base64.h"
#include "provider/geminiimg/image_file.h"
#include "provider/geminiimg/request.h"
#include "provider/mchannel/extract.h"
#include "provider/normalize_status.h"
#include "provider/result_text.h"
#include "provider/sora2z/sora2z.h"
#include "provider/validation.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace reelvane::provider {
namespace {

// Letter case is ignored but the rest must match exactly: " done" with its leading space is
// unknown. Unknown and empty words become "pending", which is also where "canceled" with one l
// ends up, while "cancelled" means "failed".
TEST(NormalizeStatusTest, MapsEveryWordAnyCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"completed", "completed"},   {"SUCCEEDED", "completed"},   {"Success", "completed"},
        {"done", "completed"},        {"failed", "failed"},         {"ERROR", "failed"},
        {"cancelled", "failed"},      {"processing", "processing"}, {"Running", "processing"},
        {"generating", "processing"}, {"pending", "pending"},       {"", "pending"},
        {"queued", "pending"},        {"canceled", "pending"},      {" done", "pending"},
    };
    for (const auto& [word, want] : cases)
        EXPECT_EQ(normalizeStatus(word), want) << word;
}

TEST(ValidationTextTest, BlankAndLists) {
    // Blank includes Unicode white space and not just ASCII: the ideographic space, the no-break
    // space, the em space and the next-line control all count. The zero-width space and a stray
    // byte that is not valid UTF-8 count as text.
    for (const char* blank : {"", " \t\r\n", "\u3000", "\u00a0 \u2003", "\u0085"})
        EXPECT_TRUE(isBlank(blank)) << blank;
    for (const char* text : {"a", " 猫 ", "\xff", "\u200b"})
        EXPECT_FALSE(isBlank(text)) << text;
    // Items are joined by single spaces inside brackets, without commas or quotes, and an empty
    // list still shows its brackets.
    EXPECT_EQ(listText(std::vector<std::string>{"16:9", "9:16"}), "[16:9 9:16]");
    EXPECT_EQ(listText(std::vector<int>{10, 15}), "[10 15]");
    EXPECT_EQ(listText(std::vector<std::string>{}), "[]");
}

// Parse throws on malformed text, so a typing error in a case fails the test instead of yielding a
// null value.
boost::json::value js(std::string_view text) {
    return boost::json::parse(text);
}

// The id is looked up in an object, or in the first object of an array, and a number is turned
// into text. Anything else gives an empty string instead of an error; a bare "t-4" is not taken as
// an id.
TEST(MChannelExtractTest, TaskID) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"task_id":"t-1"})", "t-1"},
        {R"([{"task_id":"t-2"},{"task_id":"t-3"}])", "t-2"},
        {R"({"task_id":123})", "123"},
        {R"({"task_id":null})", ""},
        {R"({"id":"x"})", ""},
        {R"("t-4")", ""},
        {"42", ""},
        {"[]", ""},
        {R"(["t-5"])", ""},
        {"null", ""},
    };
    for (const auto& [data, want] : cases)
        EXPECT_EQ(mchannel::extractTaskID(js(data)), want) << data;
}

// A number becomes text only inside an array: [7] gives "7" but a bare 7 gives nothing. Of several
// URLs the first is used.
TEST(MChannelExtractTest, URL) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("https://a/v.mp4")", "https://a/v.mp4"},
        {R"(["https://a/1.mp4","https://a/2.mp4"])", "https://a/1.mp4"},
        {"[7]", "7"},
        {"[]", ""},
        {"7", ""},
        {R"({"url":"x"})", ""},
        {"null", ""},
    };
    for (const auto& [value, want] : cases)
        EXPECT_EQ(mchannel::extractURL(js(value)), want) << value;
}

// Sets the time zone for one scope and puts the old one back at its end. TZ belongs to the whole
// process, so without the restore later tests would run in the wrong zone.
class ZoneGuard {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the environment. The call to tzset makes the C library read the new zone.
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // No value means that TZ was not set at all. That must be undone with unsetenv, since an empty
    // TZ is a different setting from an absent one.
    std::optional<std::string> old_;
};

TEST(MChannelExtractTest, ExpiresAtInLocalTime) {
    {
        // POSIX zone strings count westward, so "CST-8" lies eight hours east of UTC. 1700000000
        // is 22:13:20 UTC on 14 November, which is 06:13:20 on the 15th at +08:00.
        ZoneGuard zone("CST-8");
        EXPECT_EQ(mchannel::extractExpiresAt(js("1700000000")), "2023-11-15T06:13:20+08:00");
        // The fraction is cut off and not rounded: .97 still gives second 20.
        EXPECT_EQ(mchannel::extractExpiresAt(js("1700000000.97")), "2023-11-15T06:13:20+08:00");
    }
    {
        ZoneGuard zone("UTC0");
        // A zero offset is written as Z and not as +00:00.
        EXPECT_EQ(mchannel::extractExpiresAt(js("1700000000")), "2023-11-14T22:13:20Z");
        EXPECT_EQ(mchannel::extractExpiresAt(js("0")), "1970-01-01T00:00:00Z");
    }
    // Text is passed on as it came, whatever its format.
    EXPECT_EQ(mchannel::extractExpiresAt(js(R"("2025-01-01 08:00")")), "2025-01-01 08:00");
    // The large numbers guard the conversion to whole seconds: 1e300 and 18446744073709551615,
    // which is 2^64 - 1, do not fit a signed 64-bit count and must give an empty text.
    for (const char* other :
         {"true", "null", "[1700000000]", "1e300", "-1e300", "18446744073709551615"})
        EXPECT_EQ(mchannel::extractExpiresAt(js(other)), "") << other;
}

TEST(Base64Test, DecodesStandardPaddedText) {
    // Line breaks inside the text are skipped. "+/+/" uses the last two letters of the alphabet,
    // values 62 and 63: the bits 111110 111111 111110 111111 regroup into the bytes fb ff bf.
    const std::vector<std::pair<std::string, std::string>> good = {
        {"", ""},        {"aGVsbG8=", "hello"},     {"aGVsbA==", "hell"},
        {"aGVs", "hel"}, {"aGVs\r\nbG8=", "hello"}, {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& [text, want] : good) {
        auto bytes = geminiimg::decodeBase64(text);
        ASSERT_TRUE(bytes) << text << ": " << bytes.error().text;
        EXPECT_EQ(*bytes, want) << text;
    }
    // The reported offset depends on the fault. "aGVsbG8" lacks its padding and is reported at 4,
    // where the incomplete group starts; "aG=s" is reported at 3, where a second "=" was due. The
    // "-" of the URL-safe alphabet is refused.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"aGVsbG8", "illegal base64 data at input byte 4"},
        {"a*Vs", "illegal base64 data at input byte 1"},
        {"aG=s", "illegal base64 data at input byte 3"},
        {"aGVs=A==", "illegal base64 data at input byte 4"},
        {"a===", "illegal base64 data at input byte 1"},
        {"aGVsbG8=aGVs", "illegal base64 data at input byte 7"},
        {"aGV-", "illegal base64 data at input byte 3"},
    };
    for (const auto& [text, want] : bad) {
        auto bytes = geminiimg::decodeBase64(text);
        ASSERT_FALSE(bytes) << text;
        EXPECT_EQ(bytes.error().text, want) << text;
    }
}

TEST(GeminiRequestPartsTest, DataURLsSizesAndExtensions) {
    struct Case {
        std::string text, type, data;
    };
    // The type ends at the first semicolon or comma, and the data starts after the first comma, so
    // later commas stay in the data: "abc,def". Without a comma, or without the data: prefix, both
    // parts are empty.
    const std::vector<Case> urls = {
        {"data:image/png;base64,iVBORw0=", "image/png", "iVBORw0="},
        {"data:image/jpeg,abc,def", "image/jpeg", "abc,def"},
        {"data:,xyz", "", "xyz"},
        {"data:image/png;base64", "", ""},
        {"https://a/b.png", "", ""},
    };
    for (const auto& c : urls) {
        auto parsed = geminiimg::parseDataURL(c.text);
        EXPECT_EQ(parsed.mediaType, c.type) << c.text;
        EXPECT_EQ(parsed.data, c.data) << c.text;
    }

    // Case is forgiven but spaces are not: "2k" becomes "2K", while " 2K" falls back to "1K" like
    // any size that is not known.
    const std::vector<std::pair<std::string, std::string>> sizes = {
        {"2k", "2K"}, {"4K", "4K"}, {"1K", "1K"}, {"8K", "1K"}, {"", "1K"}, {" 2K", "1K"}};
    for (const auto& [size, want] : sizes)
        EXPECT_EQ(geminiimg::normalizeImageSize(size), want) << size;

    // Media types are matched with their case, so "IMAGE/PNG" gets the same .jpg fallback as an
    // empty type.
    const std::vector<std::pair<std::string, std::string>> types = {
        {"image/png", ".png"},  {"image/gif", ".gif"}, {"image/webp", ".webp"},
        {"image/jpeg", ".jpg"}, {"", ".jpg"},          {"IMAGE/PNG", ".jpg"}};
    for (const auto& [type, want] : types)
        EXPECT_EQ(geminiimg::extensionFor(type), want) << type;
}

// Each colon is replaced, not just the first, and the text is not checked for being a ratio:
// "square" passes as it is.
TEST(Sora2ZPartsTest, AspectRatioBecomesSize) {
    EXPECT_EQ(sora2z::convertAspectRatio("16:9"), "16x9");
    EXPECT_EQ(sora2z::convertAspectRatio("9:16"), "9x16");
    EXPECT_EQ(sora2z::convertAspectRatio("1:2:3"), "1x2x3");
    EXPECT_EQ(sora2z::convertAspectRatio("square"), "square");
    EXPECT_EQ(sora2z::convertAspectRatio(""), "");
}

TEST(ResultTextTest, MasksTheKeyAndRepairsUtf8) {
    // The key is masked both as written and in its percent-encoded form, since an error text may
    // quote it from a URL. An empty key must mask nothing.
    EXPECT_EQ(cleanResultText("HTTP 401: bad key a/b+c (a%2Fb%2Bc)", "a/b+c"),
              "HTTP 401: bad key *** (***)");
    EXPECT_EQ(cleanResultText("nothing to hide", ""), "nothing to hide");
    // Each invalid byte gets its own replacement character, and valid multi-byte text next to it
    // is left intact.
    EXPECT_EQ(cleanResultText("ab\xff\xfe猫", ""), "ab\uFFFD\uFFFD猫");
    // Matches are taken from the left and do not overlap: the first two letters are masked and the
    // third stays.
    EXPECT_EQ(cleanResultText("kkk", "kk"), "***k");
}

} // namespace
} // namespace reelvane::provider
