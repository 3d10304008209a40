// The release check against a local feed.

#include "updater/updater.h"

#include "testsupport/http_server.h"

#include <gtest/gtest.h>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;

namespace {

// Points an updater at the local feed's "/latest". The feed is only borrowed, so it must outlive
// the check made through the updater.
std::shared_ptr<updater::Updater> updaterFor(const HttpServer& feed,
                                             std::string downloadUrl = "https://dl.test/page") {
    return updater::New(config::UpdateConfig{true, feed.url("/latest"), std::move(downloadUrl)});
}

// Pastes `tag` into the JSON text as it is, so a tag must not contain quotes or backslashes. The
// other members are fixed, and the tests compare the notes and the publishing time with these same
// literals.
std::string release(const std::string& tag) {
    return R"({"tag_name":")" + tag +
           R"(","name":"x","body":"修复若干问题","html_url":"h","published_at":"2026-01-02T03:04:05Z",)"
           R"("assets":[{"name":"a.zip","browser_download_url":"u","size":12}]})";
}

} // namespace

// The tag is compared with the running version, v1.5.2. For "v1.5.2-beta.1" the suffix does not
// count in the comparison, so the versions are equal and no update is offered, yet `LatestVersion`
// still shows the suffix.
TEST(Updater, NewerSameAndOlderReleases) {
    struct Case {
        std::string tag;
        bool hasUpdate;
        std::string latest;
    };
    const Case cases[] = {{"v1.5.3", true, "1.5.3"},
                          {"v1.5.2", false, "1.5.2"},
                          {"v1.5.2-beta.1", false, "1.5.2-beta.1"},
                          {"1.5.1", false, "1.5.1"}};
    for (const auto& c : cases) {
        // A new server for each case, declared inside the loop so that the handler's reference to
        // `c` stays valid while it serves.
        HttpServer feed([&](const HttpRequest&) { return HttpReply::json(200, release(c.tag)); });
        auto info = updaterFor(feed)->CheckUpdate({});
        ASSERT_TRUE(info) << c.tag << ": " << info.error().text;
        EXPECT_EQ(info->HasUpdate, c.hasUpdate) << c.tag;
        EXPECT_EQ(info->LatestVersion, c.latest);
        // The running version keeps its "v", while the one taken from the tag loses it.
        EXPECT_EQ(info->CurrentVersion, "v1.5.2");
        EXPECT_EQ(info->ReleaseNotes, "修复若干问题");
        EXPECT_EQ(info->DownloadURL, "https://dl.test/page");
        EXPECT_EQ(info->PublishedAt, "2026-01-02T03:04:05Z");
    }
}

// The release is older than the running version because its content does not matter here; only the
// recorded request does.
TEST(Updater, SendsTheFeedHeaders) {
    HttpServer feed([](const HttpRequest&) { return HttpReply::json(200, release("v1.0.0")); });
    ASSERT_TRUE(updaterFor(feed)->CheckUpdate({}));
    const auto requests = feed.requests();
    // Stops the test before `requests[0]` is read from an empty list, and shows that one check
    // makes one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "reelvane-desktop/v1.5.2");
}

TEST(Updater, FailuresAreWrapped) {
    HttpServer missing([](const HttpRequest&) { return HttpReply::text(404, "not here"); });
    auto notFound = updaterFor(missing)->CheckUpdate({});
    ASSERT_FALSE(notFound);
    // The cause follows a fixed prefix. The status text is compared whole; the next case compares
    // only the start, since the parser's own words come after it.
    EXPECT_EQ(notFound.error().text, "获取最新版本失败: HTTP 状态码: 404");

    HttpServer html(
        [](const HttpRequest&) { return HttpReply::text(200, "<html>oops</html>", "text/html"); });
    auto malformed = updaterFor(html)->CheckUpdate({});
    ASSERT_FALSE(malformed);
    EXPECT_TRUE(malformed.error().text.starts_with("获取最新版本失败: 解析响应失败: "))
        << malformed.error().text;

    // A body far beyond any release record is refused, not held.
    HttpServer huge([](const HttpRequest&) {
        HttpReply r;
        // The lambda keeps its own count between calls and yields 64 KiB blocks of spaces: 128 of
        // them make 8 MiB, after which it returns an empty string.
        r.bodyGenerator = [sent = std::size_t(0)]() mutable {
            if (sent >= (std::size_t(8) << 20))
                return std::string();
            sent += 64 * 1024;
            return std::string(64 * 1024, ' ');
        };
        return r;
    });
    auto tooBig = updaterFor(huge)->CheckUpdate({});
    ASSERT_FALSE(tooBig);
    // Only the common prefix is checked, so the wording for an oversized body may change without
    // breaking the test.
    EXPECT_TRUE(tooBig.error().text.starts_with("获取最新版本失败: ")) << tooBig.error().text;
}

TEST(Updater, FollowsRedirectsAndAcceptsAnEmptyRecord) {
    HttpServer feed([](const HttpRequest& req) {
        // The first request is sent on to "/moved", which falls through to the empty record below.
        // An object without a tag is a successful answer with no update, not an error.
        if (req.target == "/latest")
            return HttpReply::redirect(302, "/moved");
        return HttpReply::json(200, "{}");
    });
    auto info = updaterFor(feed)->CheckUpdate({});
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_FALSE(info->HasUpdate);
    EXPECT_EQ(info->LatestVersion, "");
}

TEST(Updater, GivesUpAfterFiveSeconds) {
    // The server accepts the request and then stalls, so the check can end only through the
    // updater's own time limit.
    HttpServer feed([](const HttpRequest&) {
        HttpReply r;
        r.stall = true;
        return r;
    });
    const auto start = std::chrono::steady_clock::now();
    auto info = updaterFor(feed)->CheckUpdate({});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(info);
    EXPECT_TRUE(info.error().text.starts_with("获取最新版本失败: ")) << info.error().text;
    // The lower bound sits half a second under the limit to allow for timer slack and shows that
    // the failure was not immediate. The upper one is generous so that a slow machine does not
    // fail the test.
    EXPECT_GE(took, 4500ms);
    EXPECT_LT(took, 15s);
}

// An empty string counts as "not set", just like a missing configuration; both fall back to the
// defaults.
TEST(Updater, EmptySettingsKeepTheBuiltInAddresses) {
    const auto defaults = *config::DefaultConfig().Update;
    updater::Updater empty(config::UpdateConfig{true, "", ""});
    EXPECT_EQ(empty.GetCheckURL(), defaults.CheckURL);
    EXPECT_EQ(empty.GetDownloadURL(), defaults.DownloadURL);
    updater::Updater none(std::nullopt);
    EXPECT_EQ(none.GetDownloadURL(), defaults.DownloadURL);
}
