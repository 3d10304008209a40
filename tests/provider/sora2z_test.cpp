// sora2z against a loopback Z-channel gateway.
#include "gateway_fixture.h"
#include "httputil/multipart.h"
#include "provider/sora2z/sora2z.h"

#include <gtest/gtest.h>

namespace reelvane::provider {
namespace {

using testing::FakeGateway;
using testing::fastClient;
using testing::kZKey;
using testing::settingsFor;
using testutil::HttpReply;

// The provider is built on the store and the store on the gateway's URL, so the three members must
// stay in this order.
class Sora2ZTest : public ::testing::Test {
protected:
    FakeGateway gateway;
    std::shared_ptr<config::ConfigStore> store = settingsFor(gateway.url());
    std::shared_ptr<sora2z::Sora2ZProvider> provider =
        sora2z::NewSora2ZProvider(store, fastClient());

    // A refused job is still a value, with Success false and the reason in Error; a Result without
    // a value fails the test.
    SubmitResult submit(const SubmitParams& params) {
        auto r = provider->Submit({}, params);
        EXPECT_TRUE(r.has_value());
        return r.value_or(SubmitResult{});
    }
    // A failed query likewise arrives as a value, with the status "pending".
    PollResult poll(const std::string& id) {
        auto r = provider->Poll({}, id);
        EXPECT_TRUE(r.has_value());
        return r.value_or(PollResult{});
    }
};

// The field types matter here: seconds is a string while created_at and progress are integers, and
// a reply that mixes these up is refused as a whole.
constexpr const char* kAccepted =
    R"({"id":"video_1","object":"video","model":"sora-2-all","status":"queued","progress":0,)"
    R"("created_at":1700000000,"seconds":"10","size":"720x1280"})";

// The body the gateway must see, rebuilt with the boundary the request announced.
std::string expectedForm(const testutil::HttpRequest& req,
                         const std::vector<httputil::FormField>& fields) {
    // The boundary is known only from the request, so it is cut from the header behind this prefix
    // and used again. The two bodies can then be compared byte for byte, including the order of
    // the fields.
    const std::string prefix = "multipart/form-data; boundary=";
    const auto type = req.header("Content-Type");
    EXPECT_TRUE(type.starts_with(prefix)) << type;
    auto form = httputil::buildMultipart(fields, {}, type.substr(prefix.size()));
    EXPECT_TRUE(form);
    // An empty body cannot equal a real form, so a failed build also shows up in the caller's
    // comparison.
    return form ? form->body : "";
}

// Thumbnail, style, storyboard and the actor video are set in the request but have no field in the
// form, so the exact comparison shows that they are dropped.
TEST_F(Sora2ZTest, SubmitSendsTheFormFields) {
    gateway.answer(HttpReply::json(200, kAccepted));
    auto result =
        submit({.Prompt = "海边的日落",
                .Model = "sora-2-all",
                .Duration = 30,
                .AspectRatio = "16:9",
                .ImageURLs = {"https://img/1.png", "https://img/2.png", "https://img/3.png"},
                .Watermark = false,
                .Thumbnail = true,
                .Private = false,
                .Style = "anime",
                .Storyboard = true,
                .ActorVideoURL = "https://a/actor.mp4"});
    EXPECT_TRUE(result.Success) << result.Error;
    EXPECT_EQ(result.ExternalTaskID, "video_1");
    ASSERT_TRUE(result.RawResponse);
    EXPECT_EQ(result.RawResponse->at("size"), "720x1280");

    auto req = gateway.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/v1/videos");
    EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kZKey);
    // Always private; 30 s clamped into the range; only the first reference, as text.
    EXPECT_EQ(req.body, expectedForm(req, {{"private", "true"},
                                           {"model", "sora-2-all"},
                                           {"prompt", "海边的日落"},
                                           {"seconds", "20"},
                                           {"size", "16x9"},
                                           {"watermark", "false"},
                                           {"input_reference", "https://img/1.png"}}));

    // Below the range, 2 is raised to 5. Without images the input_reference field is missing
    // altogether, whereas an unset aspect ratio still sends an empty size.
    submit({.Prompt = "p", .Model = "sora-2-pro-all", .Duration = 2, .Watermark = true});
    req = gateway.lastRequest();
    EXPECT_EQ(req.body, expectedForm(req, {{"private", "true"},
                                           {"model", "sora-2-pro-all"},
                                           {"prompt", "p"},
                                           {"seconds", "5"},
                                           {"size", ""},
                                           {"watermark", "true"}}));
}

// Here a value outside the range moves to the nearest bound, unlike sora2m, which replaces it with
// the default: 30 becomes 20 and 2 becomes 5, while 5 itself is kept.
TEST(Sora2ZCorrectDurationTest, ClampsIntoTheRange) {
    struct Case {
        std::function<void(config::Config&)> edit;
        int asked, sent;
    };
    // Takes the range away and leaves a list that does not contain 12. The 12 is still sent
    // unchanged, so the list plays no part for this provider.
    auto listOnly = [](config::Config& c) {
        auto& e = (*c.Providers)["sora2z"];
        e.DurationRange.reset();
        e.Durations = {10, 15};
    };
    // The case without any Providers still turns 30 into 20, so the upper bound holds even when
    // the settings carry no catalogue.
    const std::vector<Case> cases = {
        {{}, 30, 20},
        {{}, 2, 5},
        {{}, 5, 5},
        {{}, 12, 12},
        {[](config::Config& c) { c.Providers.reset(); }, 30, 20},
        {listOnly, 12, 12},
    };
    for (const auto& c : cases) {
        auto p = sora2z::NewSora2ZProvider(settingsFor("http://127.0.0.1:9", c.edit));
        EXPECT_EQ(p->correctDuration("sora-2-all", c.asked), c.sent) << c.asked;
    }
}

// An error object wins over a usable id, and a null error counts as none. Unknown keys are
// ignored, but a known field of the wrong type spoils the whole reply: a numeric seconds is
// refused although the id next to it is fine. An empty object is readable and merely lacks an id.
TEST_F(Sora2ZTest, SubmitAnswers) {
    // The text ends in a colon because the reply itself follows it. An empty reply leaves just
    // this prefix, and an invalid byte in the reply is replaced so that the error stays valid
    // UTF-8.
    const std::string invalid = "无效的响应格式: ";
    // Expected id, or "!" and the error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kAccepted, "video_1"},
        {R"({"id":"v2","extra":{"nested":[1]}})", "v2"},
        {R"({"id":"v3","error":null})", "v3"},
        {R"({"id":"","status":"queued"})", "!响应中没有任务 ID"},
        {"{}", "!响应中没有任务 ID"},
        {R"({"error":{"message":"prompt rejected","type":"invalid_request"}})", "!prompt rejected"},
        {R"({"id":"v","error":{"message":"quota exceeded"}})", "!quota exceeded"},
        {"<html><body>Bad Gateway</body></html>",
         "!" + invalid + "<html><body>Bad Gateway</body></html>"},
        {R"({"id":"v","seconds":10})", "!" + invalid + R"({"id":"v","seconds":10})"},
        {R"({"id":5})", "!" + invalid + R"({"id":5})"},
        {R"({"id":"v","created_at":1.5})", "!" + invalid + R"({"id":"v","created_at":1.5})"},
        {R"({"id":"v","error":"bad"})", "!" + invalid + R"({"id":"v","error":"bad"})"},
        {R"({"id":"v","error":{"type":3}})", "!" + invalid + R"({"id":"v","error":{"type":3}})"},
        {"null", "!" + invalid + "null"},
        {"", "!" + invalid},
        {"\xff<p>", "!" + invalid + "\uFFFD<p>"},
    };
    for (const auto& [answer, want] : cases) {
        // Replaces the answer of the previous case. All of them use HTTP status 200, so the body
        // alone decides.
        gateway.answer(HttpReply::json(200, answer));
        const auto r = submit({.Prompt = "p", .Model = "sora-2-all", .Duration = 10});
        if (want.starts_with("!")) {
            EXPECT_FALSE(r.Success) << answer;
            EXPECT_EQ(r.Error, want.substr(1)) << answer;
        } else {
            EXPECT_TRUE(r.Success) << answer << " -> " << r.Error;
            EXPECT_EQ(r.ExternalTaskID, want);
        }
    }
}

TEST_F(Sora2ZTest, PollAsksForTheJobByID) {
    gateway.answer(HttpReply::json(200, R"({"id":"video_1","status":"queued"})"));
    poll("video_1");
    auto req = gateway.lastRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, "/v1/videos/video_1");
    EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kZKey);
    // Unlike the M-channel polls, this GET names a content type although its body is empty.
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_EQ(req.body, "");
}

TEST_F(Sora2ZTest, PollAnswers) {
    // Serves as the expected result for unreadable replies and again below to decide whether a raw
    // reply is due. Unlike submit, poll does not append the reply to this text.
    auto invalid = PollResult{.Status = "pending", .Error = "无效的响应格式"};
    // An unreadable reply loses its status too: "completed" next to a numeric seconds becomes
    // "pending". "in_progress" is not a known status word, so it maps to "pending" but keeps its
    // progress of 30. An error object without a message leaves Error empty on a failed job.
    const std::vector<std::pair<std::string, PollResult>> cases = {
        {R"({"id":"v","status":"completed","progress":100,"video_url":"https://z/v.mp4",)"
         R"("seconds":"10","size":"16x9","model":"m","created_at":1})",
         {.Status = "completed", .Progress = 100, .VideoURL = "https://z/v.mp4"}},
        {R"({"status":"COMPLETED"})", {.Status = "completed"}},
        {R"({"status":"Generating","progress":30})", {.Status = "processing", .Progress = 30}},
        {R"({"status":"in_progress","progress":30})", {.Status = "pending", .Progress = 30}},
        {R"({"status":"failed","error":{"message":"moderation","type":"policy"}})",
         {.Status = "failed", .Error = "moderation"}},
        {R"({"status":"cancelled","error":{}})", {.Status = "failed"}},
        {R"({"status":"completed","seconds":10})", invalid},
        {R"({"status":"completed","video_url":["x"]})", invalid},
        {R"({"progress":"50"})", invalid},
        {R"({"status":"failed","error":"boom"})", invalid},
        {"<html>", invalid},
        {"[]", invalid},
    };
    for (const auto& [answer, want] : cases) {
        gateway.answer(HttpReply::json(200, answer));
        const auto r = poll("v");
        EXPECT_EQ(r.Status, want.Status) << answer;
        EXPECT_EQ(r.Progress, want.Progress) << answer;
        EXPECT_EQ(r.VideoURL, want.VideoURL) << answer;
        EXPECT_EQ(r.Error, want.Error) << answer;
        // Thumbnail and expiry stay empty in all of these cases, even on a completed job.
        EXPECT_EQ(r.ThumbnailURL, "") << answer;
        EXPECT_EQ(r.ExpiresAt, "") << answer;
        // A failed job is still a readable reply and keeps its raw form; only the unreadable ones
        // have none.
        EXPECT_EQ(r.RawResponse.has_value(), want.Error != invalid.Error) << answer;
    }
}

// As the request log is never cleared, the second count is the single refused request plus four
// attempts for the 500.
TEST_F(Sora2ZTest, GatewayFailuresBecomeResultTexts) {
    gateway.answer(HttpReply::json(400, R"({"error":{"message":"bad size"}})"));
    auto refused = submit({.Prompt = "p", .Model = "sora-2-all", .Duration = 10});
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(refused.Error, R"(HTTP 400: {"error":{"message":"bad size"}})");
    EXPECT_EQ(gateway.requests().size(), 1u);

    gateway.answer(HttpReply::text(500, "internal"));
    auto gaveUp = submit({.Prompt = "p", .Model = "sora-2-all", .Duration = 10});
    EXPECT_EQ(gaveUp.Error, "超过最大重试次数: HTTP 500: internal");
    EXPECT_EQ(gateway.requests().size(), 1u + 4u);

    // No new answer is set, so the poll meets the same 500 and runs out of retries too. It reports
    // "pending", because the job may still be running.
    auto failedQuery = poll("v");
    EXPECT_EQ(failedQuery.Status, "pending");
    EXPECT_EQ(failedQuery.Error, "超过最大重试次数: HTTP 500: internal");

    gateway.answer(HttpReply::text(401, std::string("unknown key ") + kZKey));
    EXPECT_EQ(poll("v").Error, "HTTP 401: unknown key ***");
    // A reply with status 200 can quote the key as well, and submit copies unreadable replies into
    // its error. The masking must therefore cover this path and not just the HTTP failures.
    gateway.answer(HttpReply::text(200, std::string("<p>key=") + kZKey + "</p>"));
    EXPECT_EQ(submit({.Prompt = "p", .Model = "sora-2-all"}).Error,
              "无效的响应格式: <p>key=***</p>");
}

} // namespace
} // namespace reelvane::provider
