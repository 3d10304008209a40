/*
 * Runs the mock gateway and talks to it over HTTP as a client would, checking what it records and
 * what it answers. Tests start a mock through startMock, build addresses from its base URLs for
 * the M and Z channels, and read the JSON or media that comes back. The job tests go through
 * submit, poll and download in that order, since the media address is found in the poll's answer.
 * The request log and the failure settings belong to the running mock, so earlier calls in a test
 * affect later ones.
 */
#include "curl_fetch.h"
#include "form_body.h"
#include "mock-gateway/fixtures.h"
#include "mock-gateway/mock_gateway.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace reelvane::mockgateway {
namespace {

namespace json = boost::json;
using test::fetch;

// A failed start is recorded as a test failure and gives a null pointer, not an exception, so
// callers need their own ASSERT_TRUE before using the mock.
std::unique_ptr<MockGateway> startMock(Options options = {}) {
    auto mock = MockGateway::start(std::move(options));
    EXPECT_TRUE(mock) << mock.error().text;
    return mock ? std::move(*mock) : nullptr;
}

// Submits a video job on the M channel and returns its task id. The status check does not stop the
// test, so an answer that is not JSON or lacks data.task_id ends in an exception from the parsing
// below.
std::string mSubmit(MockGateway& mock) {
    const auto r = fetch("POST", mock.mBaseUrl() + "/v1/videos/generations",
                         {"Authorization: Bearer mock-m-key", "Content-Type: application/json"},
                         R"({"model":"sora-2","prompt":"a cat"})");
    EXPECT_EQ(r.status, 200) << r.error << r.body;
    return std::string(json::parse(r.body).at("data").at("task_id").as_string());
}

TEST(MockGateway, RecordsEveryRequestAsSent) {
    auto mock = startMock();
    ASSERT_TRUE(mock);
    const std::string body = R"({"model":"sora-2","prompt":"一只猫"})";
    fetch("POST", mock->mBaseUrl() + "/v1/videos/generations",
          {"Authorization: Bearer mock-m-key", "Content-Type: application/json"}, body);
    fetch("GET", mock->zBaseUrl() + "/v1/videos/video_x", {"Authorization: Bearer mock-z-key"});
    // This address has neither channel's prefix. It counts in the full list of three, but must not
    // raise the M or Z counts checked below, which stay at one.
    fetch("GET", mock->baseUrl() + "/elsewhere");

    const auto all = mock->requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].method, "POST");
    // The recorded target keeps the channel prefix that is part of the base URL, so
    // /v1/videos/generations shows up as /m/v1/videos/generations.
    EXPECT_EQ(all[0].target, "/m/v1/videos/generations");
    // Header lookup ignores case: this one was sent as "Authorization".
    EXPECT_EQ(all[0].header("authorization"), "Bearer mock-m-key");
    EXPECT_EQ(all[0].header("Content-Type"), "application/json");
    EXPECT_EQ(all[0].body, body);

    const auto z = mock->requests(Channel::Z);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].target, "/z/v1/videos/video_x");
    EXPECT_EQ(mock->requests(Channel::M).size(), 1u);
    EXPECT_TRUE(mock->requests(Channel::Image).empty());

    mock->clearRequests();
    EXPECT_TRUE(mock->requests().empty());
    fetch("GET", mock->baseUrl() + "/media/thumb/a.jpg");
    ASSERT_EQ(mock->requests(Channel::Media).size(), 1u);
}

TEST(MockGateway, ServesTheMediaOfAFinishedJob) {
    // With finishAfterPolls at 1 the first poll already carries the result, so a single fetch is
    // enough.
    auto mock = startMock({.finishAfterPolls = 1});
    ASSERT_TRUE(mock);
    const std::string id = mSubmit(*mock);
    const auto polled =
        fetch("GET", mock->mBaseUrl() + "/v1/tasks/" + id, {"Authorization: Bearer mock-m-key"});
    const auto result = json::parse(polled.body).at("data").at("result");
    const std::string videoUrl(result.at("videos").at(0).at("url").at(0).as_string());
    const std::string thumbUrl(result.at("thumbnails").at(0).at("url").as_string());
    EXPECT_TRUE(videoUrl.starts_with(mock->baseUrl() + "/media/")) << videoUrl;

    const auto video = fetch("GET", videoUrl);
    EXPECT_EQ(video.status, 200);
    EXPECT_EQ(video.contentType, "video/mp4");
    EXPECT_EQ(video.body, sampleVideo());
    const auto thumb = fetch("GET", thumbUrl);
    EXPECT_EQ(thumb.contentType, "image/jpeg");
    EXPECT_EQ(thumb.body, sampleImage());

    // The same address answered 200 above, so the 403 shows that failures can be switched on while
    // the mock runs.
    mock->setFailures(Channel::Media, {.rejectStatus = 403});
    EXPECT_EQ(fetch("GET", videoUrl).status, 403);
}

TEST(MockGateway, StreamsALargeGeneratedVideo) {
    // 5 * 1048576 + 3 = 5242883 bytes, so the last piece is a short one and a size rounded to
    // whole pieces would show.
    const std::uint64_t size = (std::uint64_t(5) << 20) + 3; // not a whole number of pieces
    auto mock = startMock({.finishAfterPolls = 1, .largeVideoBytes = size});
    ASSERT_TRUE(mock);
    const auto submitted =
        fetch("POST", mock->zBaseUrl() + "/v1/videos",
              {"Authorization: Bearer mock-z-key", "Content-Type: " + test::formContentType()},
              test::formBody({{"model", "sora-2"}, {"prompt", "p"}}));
    const std::string id(json::parse(submitted.body).at("id").as_string());
    const auto polled =
        fetch("GET", mock->zBaseUrl() + "/v1/videos/" + id, {"Authorization: Bearer mock-z-key"});
    const std::string url(json::parse(polled.body).at("video_url").as_string());
    EXPECT_NE(url.find("/media/large/"), std::string::npos) << url;

    const auto video = fetch("GET", url);
    EXPECT_EQ(video.status, 200);
    ASSERT_EQ(video.body.size(), size);
    EXPECT_EQ(video.body.substr(0, 5), "abcde");
    // The bytes parameter sets the length of the answer, here ten bytes in place of the configured
    // size.
    EXPECT_EQ(fetch("GET", url + "?bytes=10").body, "abcdefghij");
}

} // namespace
} // namespace reelvane::mockgateway
