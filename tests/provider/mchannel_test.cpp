// sora2m and veo3m against a loopback M-channel gateway.
#include "gateway_fixture.h"
#include "provider/sora2/sora2.h"
#include "provider/veo3m/veo3m.h"

#include <gtest/gtest.h>

namespace reelvane::provider {
namespace {

using testing::FakeGateway;
using testing::fastClient;
using testing::kMKey;
using testing::settingsFor;
using testutil::HttpReply;

// GoogleTest builds a new fixture for each test, so the request log starts empty and a settings
// change made in one test cannot reach the next. The member order matters: the gateway must exist
// before its URL goes into the store, and the store before the providers are built on it. Both
// providers hold the same store, so one update reaches both.
class MChannelTest : public ::testing::Test {
protected:
    FakeGateway gateway;
    std::shared_ptr<config::ConfigStore> store = settingsFor(gateway.url());
    std::shared_ptr<sora2::Sora2Provider> sora = sora2::NewSora2Provider(store, fastClient());
    std::shared_ptr<veo3m::Veo3MProvider> veo = veo3m::NewVeo3MProvider(store, fastClient());

    // Hands out the two providers through their common interface, so that one loop can hold them
    // to the same expectations. The pointers are shared with the fixture.
    std::vector<std::shared_ptr<Provider>> both() const { return {sora, veo}; }

    // Refusals and transport failures come back as a value with Success false, so an empty Result
    // is itself a test failure. EXPECT does not stop the test, which is why value_or supplies a
    // default result instead of reading a missing one. The `{}` is a stop token that never asks
    // for a stop.
    SubmitResult submit(const Provider& p, const SubmitParams& params) {
        auto r = p.Submit({}, params);
        EXPECT_TRUE(r.has_value());
        return r.value_or(SubmitResult{});
    }
    // Same contract as submit: a poll that went wrong still yields a value, with the status
    // "pending" and the reason in Error.
    PollResult poll(const Provider& p, const std::string& id) {
        auto r = p.Poll({}, id);
        EXPECT_TRUE(r.has_value());
        return r.value_or(PollResult{});
    }
};

// A reply that both providers accept: an integer code of 200 and a task_id inside data.
constexpr const char* kAccepted = R"({"code":200,"data":{"task_id":"t-1"}})";

// The body is compared as one string, which pins the key order, the quoting inside the prompt and
// the absence of extra keys all at once.
TEST_F(MChannelTest, Sora2SubmitSendsTheJobInAlphabeticalKeys) {
    gateway.answer(HttpReply::json(200, kAccepted));
    // Seven images make the cut to five visible. ImageSize is set although the expected body has
    // no key for it, so a provider that began to forward it would fail here.
    const SubmitParams full{.Prompt = "一只猫 \"quoted\"",
                            .Model = "sora-2",
                            .Duration = 12,
                            .AspectRatio = "16:9",
                            .ImageURLs = {"u1", "u2", "u3", "u4", "u5", "u6", "u7"},
                            .Watermark = true,
                            .Thumbnail = true,
                            .Private = false,
                            .Style = "anime",
                            .Storyboard = true,
                            .ActorVideoURL = "https://a/actor.mp4",
                            .ActorVideoTimestamp = "00:03",
                            .ImageSize = "2K"};
    auto result = submit(*sora, full);
    EXPECT_TRUE(result.Success) << result.Error;
    EXPECT_EQ(result.ExternalTaskID, "t-1");
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(result.RawResponse);
    EXPECT_EQ(result.RawResponse->at("data").at("task_id"), "t-1");

    auto req = gateway.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/v1/videos/generations");
    EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kMKey);
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    // 12 s is not offered, so the catalogue's default goes out; only five images are sent.
    EXPECT_EQ(req.body,
              R"({"actor_video_timestamp":"00:03","actor_video_url":"https://a/actor.mp4",)"
              R"("aspect_ratio":"16:9","duration":10,"image_urls":["u1","u2","u3","u4","u5"],)"
              R"("model":"sora-2","private":false,"prompt":"一只猫 \"quoted\"","storyboard":true,)"
              R"("style":"anime","thumbnail":true,"watermark":true})");

    // Leaving options out shows which keys are optional: image_urls, style, storyboard, thumbnail
    // and the actor keys disappear, while aspect_ratio, private and watermark are sent even when
    // empty or false. A duration of 15 is on offer and passes unchanged.
    submit(*sora, {.Prompt = "p", .Model = "sora-2-pro", .Duration = 15, .Private = true});
    EXPECT_EQ(gateway.lastRequest().body,
              R"({"aspect_ratio":"","duration":15,"model":"sora-2-pro","private":true,)"
              R"("prompt":"p","watermark":false})");
}

// For veo3m the duration comes from the settings and not from the request. The test asks for 15,
// then for nothing, then for 6, and changes the catalogue entry in between.
TEST_F(MChannelTest, Veo3SubmitSendsTheCatalogueDuration) {
    gateway.answer(HttpReply::json(200, kAccepted));
    // These options all reach the provider, yet only five keys are expected in the body;
    // watermark, thumbnail, private, style, storyboard and the actor fields are dropped. Six
    // images all go out, where sora2m would stop at five.
    const SubmitParams params{.Prompt = "p",
                              .Model = "veo3.1-fast",
                              .Duration = 15,
                              .AspectRatio = "9:16",
                              .ImageURLs = {"u1", "u2", "u3", "u4", "u5", "u6"},
                              .Watermark = true,
                              .Thumbnail = true,
                              .Private = true,
                              .Style = "s",
                              .Storyboard = true,
                              .ActorVideoURL = "a",
                              .ActorVideoTimestamp = "t"};
    EXPECT_TRUE(submit(*veo, params).Success);
    auto req = gateway.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/v1/videos/generations");
    EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kMKey);
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_EQ(
        req.body,
        R"({"aspect_ratio":"9:16","duration":8,)"
        R"("image_urls":["u1","u2","u3","u4","u5","u6"],"model":"veo3.1-fast","prompt":"p"})");

    // The provider is not rebuilt after this edit, so the 6 in the next body shows that the
    // settings are read at call time. An empty Status reports success to update.
    ASSERT_TRUE(store->update([](config::Config& c) -> Status {
        (*c.Providers)["veo3m"].FixedDuration = 6;
        return {};
    }));
    submit(*veo, {.Prompt = "p", .Model = "m"});
    EXPECT_EQ(gateway.lastRequest().body,
              R"({"aspect_ratio":"","duration":6,"model":"m","prompt":"p"})");

    // Without a FixedDuration the provider falls back to 8. The request below asks for 6 on
    // purpose: if the caller's value were passed through, or the earlier setting remembered, the
    // body would say 6.
    ASSERT_TRUE(store->update([](config::Config& c) -> Status {
        (*c.Providers)["veo3m"].FixedDuration.reset();
        return {};
    }));
    submit(*veo, {.Prompt = "p", .Model = "m", .Duration = 6});
    EXPECT_EQ(gateway.lastRequest().body,
              R"({"aspect_ratio":"","duration":8,"model":"m","prompt":"p"})");
}

// Calls correctDuration directly and neither submits nor polls, so no fake gateway is started.
TEST(Sora2CorrectDurationTest, CatalogueDecides) {
    struct Case {
        // An empty function stands for the fixture's own settings, unedited.
        std::function<void(config::Config&)> edit;
        int asked, sent;
    };
    // Adds a range but leaves the list of durations in place, so these cases also show that the
    // range wins over the list: 20 is accepted because it lies within 5 to 20.
    auto range = [](config::Config& c) {
        auto& e = (*c.Providers)["sora2m"];
        e.DurationRange = config::DurationRange{.Min = 5, .Max = 20, .Default = 12};
    };
    // A value that is not allowed is replaced by the default, not by the nearest allowed one: with
    // the range, 30 becomes 12 and not 20, and with the plain list 12 becomes 10. When the list is
    // empty and there is no range, nothing is checked and even -3 passes through.
    const std::vector<Case> cases = {
        {{}, 10, 10},
        {{}, 15, 15},
        {{}, 12, 10},
        {{}, 0, 10},
        {range, 20, 20},
        {range, 30, 12},
        {range, 2, 12},
        {[](config::Config& c) { (*c.Providers)["sora2m"].Durations.clear(); }, -3, -3},
    };
    for (const auto& c : cases) {
        // Each case gets its own store and provider, so an edit cannot carry over into the next
        // case.
        auto p = sora2::NewSora2Provider(settingsFor("http://127.0.0.1:9", c.edit));
        EXPECT_EQ(p->correctDuration("sora-2", c.asked), c.sent) << c.asked;
    }
}

// One gateway answer with the outcome expected from each provider, since the two disagree on
// replies that carry an error member.
struct SubmitCase {
    std::string answer;
    std::string sora; // expected id, or "!" + error
    std::string veo;
};

// Every answer goes out with HTTP status 200, so the differences in outcome come from the body
// alone.
TEST_F(MChannelTest, SubmitAnswers) {
    const std::string invalid = "!无效的响应格式";
    // The checks run in order: shape, then code, then task id. A code of 500 therefore wins over a
    // usable id, and a missing code counts as 0. The code must be a JSON integer, so "200" and
    // 200.0 both make the reply unreadable, while a numeric task id such as 77 is turned into
    // text. An empty id counts as none.
    const std::vector<SubmitCase> cases = {
        {kAccepted, "t-1", "t-1"},
        {R"({"code":200,"data":[{"task_id":"t-2"},{"task_id":"t-9"}]})", "t-2", "t-2"},
        {R"({"code":200,"data":{"task_id":77}})", "77", "77"},
        {R"({"code":200,"data":"t-3"})", "!响应中没有 task_id", "!响应中没有 task_id"},
        {R"({"code":200,"data":{"task_id":""}})", "!响应中没有 task_id", "!响应中没有 task_id"},
        {R"({"code":200})", "!响应中没有 task_id", "!响应中没有 task_id"},
        {R"({"code":500,"data":{"task_id":"x"}})", "!API 错误: code=500", "!API 错误: code=500"},
        {R"({"data":{"task_id":"x"}})", "!API 错误: code=0", "!API 错误: code=0"},
        {R"({"code":"200","data":{"task_id":"x"}})", invalid, invalid},
        {R"({"code":200.0,"data":{"task_id":"x"}})", invalid, invalid},
        {"<html><body>502 Bad Gateway</body></html>", invalid, invalid},
        {"[1]", invalid, invalid},
        {"null", invalid, invalid},
        {"", invalid, invalid},
        {R"({"code":200,"data":{"task_id":"t"}} trailing)", invalid, invalid},
        // Only veo3m reads the error object, and before the code.
        {R"({"code":200,"data":{"task_id":"t"},"error":{"code":1,"message":"余额不足","type":"quota"}})",
         "t", "![quota] 余额不足"},
        {R"({"code":200,"data":{"task_id":"t"},"error":"boom"})", "t", invalid},
        {R"({"code":200,"data":{"task_id":"t"},"error":{"message":5}})", "t", invalid},
        {R"({"code":200,"data":{"task_id":"t"},"error":null})", "t", "t"},
    };
    const SubmitParams params{.Prompt = "p", .Model = "m"};
    for (const auto& c : cases) {
        // A single answer is served repeatedly, so both providers in the inner loop receive the
        // same reply.
        gateway.answer(HttpReply::json(200, c.answer));
        const std::vector<std::pair<Provider*, std::string>> expected = {{sora.get(), c.sora},
                                                                         {veo.get(), c.veo}};
        for (const auto& [provider, want] : expected) {
            const auto r = submit(*provider, params);
            // The marker is unambiguous because none of the expected ids begins with an
            // exclamation mark; substr(1) strips it before the comparison.
            if (want.starts_with("!")) {
                EXPECT_FALSE(r.Success) << c.answer;
                EXPECT_EQ(r.Error, want.substr(1)) << provider->Name() << ": " << c.answer;
                EXPECT_EQ(r.ExternalTaskID, "") << c.answer;
            } else {
                EXPECT_TRUE(r.Success) << provider->Name() << ": " << c.answer << " -> " << r.Error;
                EXPECT_EQ(r.ExternalTaskID, want) << c.answer;
            }
        }
    }
}

// A poll is a bare GET: the key still travels in the header, but there is neither a body nor a
// Content-Type to describe one.
TEST_F(MChannelTest, PollAsksForTheJobByID) {
    gateway.answer(HttpReply::json(200, R"({"code":200,"data":{"status":"queued"}})"));
    for (const auto& p : both()) {
        poll(*p, "task_42");
        auto req = gateway.lastRequest();
        EXPECT_EQ(req.method, "GET");
        EXPECT_EQ(req.target, "/v1/tasks/task_42");
        EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kMKey);
        EXPECT_FALSE(req.hasHeader("Content-Type"));
        EXPECT_EQ(req.body, "");
    }
    // An id holding address syntax stays one path segment.
    poll(*sora, "a b/../c?d#e");
    // Space, slash, question mark and hash are percent-encoded while dots are left alone, so
    // "b/../c" becomes "b%2F..%2Fc" and cannot move the request to another path.
    EXPECT_EQ(gateway.lastRequest().target, "/v1/tasks/a%20b%2F..%2Fc%3Fd%23e");
}

// Both providers are compared with the same result; an empty veoError means that veo3m reports the
// same error text as sora2m.
struct PollCase {
    std::string answer;
    PollResult want;
    std::string veoError; // when veo3m reads the error differently
};

TEST_F(MChannelTest, PollAnswers) {
    // A reply that cannot be read or has a bad code says nothing about the job itself, so the
    // expected status is "pending" and not "failed". Progress and the URLs stay at their defaults.
    auto pending = [](std::string error) {
        return PollResult{.Status = "pending", .Error = std::move(error)};
    };
    // Missing pieces are tolerated but wrong types are not. Empty, null or absent lists, and a
    // null video, leave the URL empty on a completed job; a progress of 50.5, a numeric status or
    // a video given as a bare string makes the whole reply unreadable. Only the first video
    // counts, and its url may be a string or an array, whose first entry is taken. An error
    // message of 42 becomes the text "42", while a plain string as error is read by veo3m alone.
    const std::vector<PollCase> cases = {
        {R"({"code":200,"data":{"status":"SUCCESS","progress":100,"result":{)"
         R"("videos":[{"url":"https://v/1.mp4","expires_at":"2030-01-01T00:00:00Z"},{"url":"https://v/2.mp4"}],)"
         R"("thumbnails":[{"url":"https://v/1.jpg"}]}}})",
         {.Status = "completed",
          .Progress = 100,
          .VideoURL = "https://v/1.mp4",
          .ThumbnailURL = "https://v/1.jpg",
          .ExpiresAt = "2030-01-01T00:00:00Z"}},
        {R"({"code":200,"data":{"status":"done","result":{"videos":[{"url":["https://v/a.mp4","https://v/b.mp4"]}]}}})",
         {.Status = "completed", .VideoURL = "https://v/a.mp4"}},
        {R"({"code":200,"data":{"status":"completed","result":{"videos":[],"thumbnails":null}}})",
         {.Status = "completed"}},
        {R"({"code":200,"data":{"status":"completed","result":{"videos":[null]}}})",
         {.Status = "completed"}},
        {R"({"code":200,"data":{"status":"Running","progress":40},"extra":[1,2]})",
         {.Status = "processing", .Progress = 40}},
        {R"({"code":200,"data":{"status":"in_queue"}})", {.Status = "pending"}},
        {R"({"code":200,"data":null})", {.Status = "pending"}},
        {R"({"code":200,"data":{"status":"FAILED","error":{"message":"内容违规","code":3}}})",
         {.Status = "failed", .Error = "内容违规"}},
        {R"({"code":200,"data":{"status":"failed","error":{"message":42}}})",
         {.Status = "failed", .Error = "42"}},
        {R"({"code":200,"data":{"status":"failed","error":{"code":3}}})", {.Status = "failed"}},
        {R"({"code":200,"data":{"status":"error","error":"超时"}})", {.Status = "failed"}, "超时"},
        {R"({"code":404,"data":{"status":"completed"}})", pending("API 错误: code=404")},
        {R"({"code":200,"data":{"status":"processing","progress":50.5}})",
         pending("无效的响应格式")},
        {R"({"code":"200","data":{}})", pending("无效的响应格式")},
        {R"({"code":200,"data":"completed"})", pending("无效的响应格式")},
        {R"({"code":200,"data":{"status":7}})", pending("无效的响应格式")},
        {R"({"code":200,"data":{"result":{"videos":{"url":"x"}}}})", pending("无效的响应格式")},
        {R"({"code":200,"data":{"result":{"videos":["https://v/1.mp4"]}}})",
         pending("无效的响应格式")},
        {"Service Unavailable", pending("无效的响应格式")},
        {R"([{"code":200}])", pending("无效的响应格式")},
    };
    for (const auto& c : cases) {
        gateway.answer(HttpReply::json(200, c.answer));
        for (const auto& p : both()) {
            const auto r = poll(*p, "t-1");
            const auto& w = c.want;
            // Comparing the shared pointers tests identity, which picks out the veo3m provider
            // without looking at its name.
            const auto error = p == veo && !c.veoError.empty() ? c.veoError : w.Error;
            const auto where = p->Name() + ": " + c.answer;
            EXPECT_EQ(r.Status, w.Status) << where;
            EXPECT_EQ(r.Progress, w.Progress) << where;
            EXPECT_EQ(r.VideoURL, w.VideoURL) << where;
            EXPECT_EQ(r.ThumbnailURL, w.ThumbnailURL) << where;
            EXPECT_EQ(r.ExpiresAt, w.ExpiresAt) << where;
            EXPECT_EQ(r.Error, error) << where;
            // The raw reply is kept only when it was accepted, and this is derived from the
            // expected error: "code=" marks a refused code and the fixed text an unreadable body.
            // A failed job with its own message still keeps its raw reply, so a new case must not
            // put "code=" into a job's message.
            EXPECT_EQ(r.RawResponse.has_value(),
                      error.find("code=") == std::string::npos && error != "无效的响应格式")
                << where;
        }
    }
}

// The gateway's request log grows through the whole test, so each count includes the requests of
// the steps before it.
TEST_F(MChannelTest, GatewayFailuresBecomeResultTexts) {
    // A client error is final at once.
    gateway.answer(HttpReply::json(401, R"({"error":"invalid token"})"));
    auto refused = submit(*sora, {.Prompt = "p", .Model = "sora-2"});
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(refused.Error, R"(HTTP 401: {"error":"invalid token"})");
    EXPECT_EQ(gateway.requests().size(), 1u);

    // Server errors are retried, then given up.
    gateway.answer(HttpReply::text(502, "bad gateway"));
    // The 502 is repeated for every attempt. Four attempts are made before giving up, and the
    // result carries the last HTTP error behind the retry text.
    auto gaveUp = submit(*veo, {.Prompt = "p", .Model = "veo3.1-fast"});
    EXPECT_FALSE(gaveUp.Success);
    EXPECT_EQ(gaveUp.Error, "超过最大重试次数: HTTP 502: bad gateway");
    EXPECT_EQ(gateway.requests().size(), 1u + 4u);

    // A list of answers is served in order: the first attempt gets the 503 and the retry gets the
    // 200. The progress of 5 can only come from the second reply.
    gateway.answer(
        {HttpReply::text(503, "busy"),
         HttpReply::json(200, R"({"code":200,"data":{"status":"running","progress":5}})")});
    auto recovered = poll(*sora, "t-1");
    EXPECT_EQ(recovered.Status, "processing");
    EXPECT_EQ(recovered.Progress, 5);

    // Failing to ask is not the same as a failed job, so the status stays "pending" even after the
    // retries run out, and there is no raw reply to keep.
    gateway.answer(HttpReply::text(500, "oops"));
    auto failedQuery = poll(*veo, "t-1");
    EXPECT_EQ(failedQuery.Status, "pending");
    EXPECT_EQ(failedQuery.Error, "超过最大重试次数: HTTP 500: oops");
    EXPECT_FALSE(failedQuery.RawResponse);

    // A gateway quoting the key back does not get it into the result.
    gateway.answer(HttpReply::text(403, std::string("key ") + kMKey + " is blocked"));
    EXPECT_EQ(poll(*sora, "t-1").Error, "HTTP 403: key *** is blocked");
}

// The stop is requested before either call begins. The gateway has a good answer ready, so a
// request that slipped out would succeed and show in the log. The providers are called directly
// because the fixture's helpers pass a token that never stops.
TEST_F(MChannelTest, StoppedCallsEndWithoutSending) {
    gateway.answer(HttpReply::json(200, kAccepted));
    std::stop_source stop;
    stop.request_stop();
    auto submitted = sora->Submit(stop.get_token(), {.Prompt = "p", .Model = "sora-2"});
    // Cancellation is reported inside the result, like a gateway failure, and not as an error of
    // the outer Result.
    ASSERT_TRUE(submitted);
    EXPECT_FALSE(submitted->Success);
    EXPECT_EQ(submitted->Error, httputil::cancelledError().text);
    auto polled = veo->Poll(stop.get_token(), "t-1");
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->Status, "pending");
    EXPECT_EQ(polled->Error, httputil::cancelledError().text);
    EXPECT_TRUE(gateway.requests().empty());
}

// The provider was built with the first gateway's address and key. Both are swapped in a single
// update, and the next submit must use the new pair without the provider being rebuilt.
TEST_F(MChannelTest, SettingsChangesApplyToTheNextCall) {
    FakeGateway other;
    other.answer(HttpReply::json(200, kAccepted));
    ASSERT_TRUE(store->update([&](config::Config& c) -> Status {
        // The added slash checks the joining of base and path: the target must still be
        // "/v1/videos/generations", with no doubled slash.
        c.MBaseURL = other.url() + "/";
        c.MKey = "new-key";
        return {};
    }));
    EXPECT_TRUE(submit(*sora, {.Prompt = "p", .Model = "sora-2"}).Success);
    // ASSERT, because the lines below read the last request and need one to exist.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.lastRequest().target, "/v1/videos/generations");
    EXPECT_EQ(other.lastRequest().header("Authorization"), "Bearer new-key");
    EXPECT_TRUE(gateway.requests().empty());
}

} // namespace
} // namespace reelvane::provider
