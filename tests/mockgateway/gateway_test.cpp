/*
 * Drives the gateway by passing request objects straight to its handle function and inspecting the
 * reply objects. The fixture's helpers build the requests of each protocol with valid defaults, so
 * a test changes just the part it is about, such as the key or the body. The gateway keeps jobs,
 * uploads and failure switches between calls, which makes call order matter: a job is submitted
 * first and then polled, and a poll moves it forward. The progress rule behind those polls is
 * tested separately with made-up times.
 */
#include "form_body.h"
#include "mock-gateway/fixtures.h"
#include "mock-gateway/gateway.h"
#include "mock-gateway/job_book.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <functional>

namespace reelvane::mockgateway {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testutil::HttpReply;
using testutil::HttpRequest;

constexpr const char* kBase = "http://mock.test";
constexpr const char* kImageModel = "gemini-3-pro-image-preview";

// A parse error is recorded but does not end the test. The value is then null, so the next at() on
// it throws.
json::value parsed(const HttpReply& reply) {
    json::error_code ec;
    auto v = json::parse(reply.body, ec);
    EXPECT_FALSE(ec) << reply.body;
    return v;
}

// Names are compared with exact case and the first match wins. A missing header gives an empty
// string, the same as a header with an empty value.
std::string headerOf(const HttpReply& reply, std::string_view name) {
    for (const auto& [n, v] : reply.headers)
        if (n == name)
            return v;
    return {};
}

// The whole text must be one JSON value: an empty text, or anything but white space after the
// value, gives false.
bool isJson(const std::string& text) {
    json::error_code ec;
    json::parse(text, ec);
    return !ec;
}

// EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero bytes,
// so the padding has to be taken off afterwards. "TQ==" decodes to 3 bytes, less 2 for "==", which
// leaves the single byte "M". Input it rejects gives an empty string.
std::string decodeBase64(std::string_view text) {
    std::string out(text.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0)
        return {};
    out.resize(std::size_t(n) - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0));
    return out;
}

// Google Test creates a new fixture object for every test, so each one starts with its own gateway
// and no test depends on jobs or switches left by another.
class GatewayTest : public ::testing::Test {
protected:
    // Has to run before the requests, because the media addresses in the answers start with this
    // base.
    void SetUp() override { gateway.setBaseUrl(kBase); }

    // The target is a path with an optional query and no host, which is why tests cut kBase off a
    // returned address before requesting it.
    HttpReply send(std::string method, std::string target, testutil::HeaderList headers = {},
                   std::string body = {}) {
        HttpRequest r;
        r.method = std::move(method);
        r.target = std::move(target);
        r.headers = std::move(headers);
        r.body = std::move(body);
        return gateway.handle(r);
    }

    HttpReply mSubmit(std::string key = "mock-m-key",
                      std::string body = R"({"model":"sora-2","prompt":"a cat"})") {
        return send("POST", "/m/v1/videos/generations",
                    {{"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}},
                    std::move(body));
    }
    HttpReply mQuery(const std::string& id, std::string key = "mock-m-key") {
        return send("GET", "/m/v1/tasks/" + id, {{"Authorization", "Bearer " + key}});
    }
    // Throws when the answer is not JSON or lacks a task id, so a switch that spoils M submissions
    // must be off when this is called.
    std::string mJob() {
        return std::string(parsed(mSubmit()).at("data").at("task_id").as_string());
    }

    // This protocol submits a multipart form, so all values travel as text, including the seconds
    // and the two flags.
    HttpReply zSubmit(std::string key = "mock-z-key") {
        return send("POST", "/z/v1/videos",
                    {{"Authorization", "Bearer " + key}, {"Content-Type", test::formContentType()}},
                    test::formBody({{"private", "true"},
                                    {"model", "sora-2"},
                                    {"prompt", "a cat"},
                                    {"seconds", "10"},
                                    {"size", "16x9"},
                                    {"watermark", "false"}}));
    }
    HttpReply zQuery(const std::string& id, std::string key = "mock-z-key") {
        return send("GET", "/z/v1/videos/" + id,
                    {{"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}});
    }
    std::string zJob() { return std::string(parsed(zSubmit()).at("id").as_string()); }

    // The key travels in the query string here and no Authorization header is sent, unlike the
    // other helpers that take a key.
    HttpReply generate(std::string key = "mock-z-key",
                       std::string body =
                           R"({"contents":[{"role":"user","parts":[)"
                           R"({"text":"a red fox in the snow"},)"
                           R"({"inline_data":{"mime_type":"image/png","data":"iVBORw0KGgo="}}]}],)"
                           R"("generationConfig":{"responseModalities":["TEXT","IMAGE"]}})") {
        return send("POST",
                    std::string("/z/v1beta/models/") + kImageModel + ":generateContent?key=" + key,
                    {{"Content-Type", "application/json"}}, std::move(body));
    }

    // The generic content type says nothing about the picture, and the upper-case extension in the
    // default name exercises names that need normalising.
    HttpReply upload(std::string data, std::string fileName = "ref.PNG") {
        return send("POST", "/imagehost/upload", {{"Content-Type", test::formContentType()}},
                    test::formBody({{"file", std::move(data), std::move(fileName),
                                     "application/octet-stream"}}));
    }

    Gateway gateway;
};

TEST_F(GatewayTest, MJobRunsFromSubmissionToFinishedMedia) {
    const HttpReply submitted = mSubmit();
    ASSERT_EQ(submitted.status, 200);
    const auto answer = parsed(submitted);
    // Checked first because as_int64 throws on a value of another kind, and a text code is one of
    // the answers a failure switch can produce.
    ASSERT_TRUE(answer.at("code").is_int64());
    EXPECT_EQ(answer.at("code").as_int64(), 200);
    const std::string id(answer.at("data").at("task_id").as_string());
    EXPECT_TRUE(id.starts_with("task_")) << id;

    // With the default settings a job needs two polls, so the first one reports 1 of 2, which is
    // 50 percent, and carries no result yet.
    const auto first = parsed(mQuery(id)).at("data");
    EXPECT_EQ(first.at("status"), "RUNNING");
    EXPECT_EQ(first.at("progress"), 50);
    EXPECT_FALSE(first.as_object().contains("result"));

    for (int poll = 2; poll <= 3; ++poll) { // a finished job stays finished
        const auto done = parsed(mQuery(id));
        EXPECT_EQ(done.at("code"), 200);
        const auto& data = done.at("data");
        EXPECT_EQ(data.at("status"), "SUCCESS");
        EXPECT_EQ(data.at("progress"), 100);
        const auto& video = data.at("result").at("videos").at(0);
        // A video's url is an array holding one string, while a thumbnail's url below is a plain
        // string.
        EXPECT_EQ(video.at("url"), json::array{std::string(kBase) + "/media/video/" + id + ".mp4"});
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        ASSERT_TRUE(video.at("expires_at").is_int64());
        // expires_at is compared in seconds since the epoch and must lie more than an hour ahead.
        EXPECT_GT(video.at("expires_at").as_int64(), now + 3600);
        EXPECT_EQ(data.at("result").at("thumbnails").at(0).at("url"),
                  json::value(std::string(kBase) + "/media/thumb/" + id + ".jpg"));
    }
}

TEST_F(GatewayTest, ZJobEchoesItsFormAndEndsWithAVideoUrl) {
    const auto submitted = parsed(zSubmit());
    const std::string id(submitted.at("id").as_string());
    EXPECT_TRUE(id.starts_with("video_")) << id;
    EXPECT_EQ(submitted.at("object"), "video");
    EXPECT_EQ(submitted.at("model"), "sora-2");
    EXPECT_EQ(submitted.at("status"), "queued");
    EXPECT_EQ(submitted.at("progress"), 0);
    // The form sent seconds as text and the answer returns it as text; a number here is what the
    // wrongTypes switch produces.
    EXPECT_EQ(submitted.at("seconds"), "10");
    EXPECT_EQ(submitted.at("size"), "16x9");
    EXPECT_TRUE(submitted.at("created_at").is_int64());

    const auto first = parsed(zQuery(id));
    EXPECT_EQ(first.at("status"), "processing");
    EXPECT_EQ(first.at("progress"), 50);
    EXPECT_FALSE(first.as_object().contains("video_url"));

    // This second poll completes the job, and the address appears together with the completed
    // status.
    const auto done = parsed(zQuery(id));
    EXPECT_EQ(done.at("id"), json::value(id));
    EXPECT_EQ(done.at("status"), "completed");
    EXPECT_EQ(done.at("progress"), 100);
    EXPECT_EQ(done.at("seconds"), "10");
    EXPECT_EQ(done.at("video_url"),
              json::value(std::string(kBase) + "/media/video/" + id + ".mp4"));
    EXPECT_FALSE(done.as_object().contains("error"));
}

TEST_F(GatewayTest, ImageAnswerCarriesTheJpegFixtureInline) {
    const HttpReply reply = generate();
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto answer = parsed(reply);
    const auto& candidate = answer.at("candidates").at(0);
    EXPECT_EQ(candidate.at("finishReason"), "STOP");
    EXPECT_TRUE(candidate.at("index").is_int64());
    const auto& parts = candidate.at("content").at("parts").as_array();
    // The checks below go by position, so the size is asserted before parts[1] is touched.
    ASSERT_EQ(parts.size(), 2u); // text first, the image second
    EXPECT_TRUE(parts[0].at("text").is_string());
    const auto& inlineData = parts[1].at("inlineData");
    EXPECT_EQ(inlineData.at("mimeType"), "image/jpeg");
    // Compares decoded bytes with the fixture, so a picture that was cut short or padded wrongly
    // in base64 is noticed.
    EXPECT_EQ(decodeBase64(inlineData.at("data").as_string()), sampleImage());

    EXPECT_EQ(answer.at("modelVersion"), kImageModel);
    EXPECT_FALSE(answer.at("responseId").as_string().empty());
    const auto& usage = answer.at("usageMetadata");
    EXPECT_EQ(usage.at("totalTokenCount").as_int64(),
              usage.at("promptTokenCount").as_int64() +
                  usage.at("candidatesTokenCount").as_int64());
}

TEST_F(GatewayTest, EveryProtocolChecksItsKeyWhereItCarriesIt) {
    // Both jobs are created before the wrong-key queries, so that a refusal cannot come from an
    // unknown id, which would give 404 instead of 401.
    const std::string mJobId = mJob();
    const std::string zJobId = zJob();
    const struct {
        const char* name;
        // Each request is a callable that runs inside the loop, so its reply is checked right
        // beside the name of its case.
        std::function<HttpReply()> send;
    } cases[] = {
        {"M submit, wrong key", [&] { return mSubmit("wrong-secret"); }},
        {"M submit, Z key", [&] { return mSubmit("mock-z-key"); }},
        {"M submit, no header",
         [&] {
             return send("POST", "/m/v1/videos/generations", {{"Content-Type", "application/json"}},
                         R"({"model":"m","prompt":"p"})");
         }},
        {"M submit, key without Bearer",
         [&] {
             return send("POST", "/m/v1/videos/generations",
                         {{"Authorization", "mock-m-key"}, {"Content-Type", "application/json"}},
                         R"({"model":"m","prompt":"p"})");
         }},
        {"M query, wrong key", [&] { return mQuery(mJobId, "wrong-secret"); }},
        {"Z submit, M key", [&] { return zSubmit("mock-m-key"); }},
        {"Z query, wrong key", [&] { return zQuery(zJobId, "wrong-secret"); }},
        {"image, wrong key", [&] { return generate("wrong-secret"); }},
        {"image, key only in a header",
         [&] {
             // The key itself is valid here; the 401 shows that the image route does not accept it
             // from a header.
             return send(
                 "POST", std::string("/z/v1beta/models/") + kImageModel + ":generateContent",
                 {{"Authorization", "Bearer mock-z-key"}, {"Content-Type", "application/json"}},
                 R"({"contents":[{"parts":[{"text":"x"}]}]})");
         }},
    };
    for (const auto& c : cases) {
        const HttpReply reply = c.send();
        EXPECT_EQ(reply.status, 401) << c.name;
        EXPECT_TRUE(isJson(reply.body)) << c.name;
        // An error answer must not repeat the key it was given, as clients may log or show that
        // text.
        EXPECT_EQ(reply.body.find("wrong-secret"), std::string::npos) << c.name;
    }
    // The same ids succeed with the right keys, which shows that the refusals above were about the
    // key and left the jobs usable.
    EXPECT_EQ(mQuery(mJobId).status, 200);
    EXPECT_EQ(zQuery(zJobId).status, 200);
}

// The M and Z requests all carry a valid key, so the status reflects the request itself. A known
// route with unusable content gives 400; an unknown job, route or method gives 404.
TEST_F(GatewayTest, MalformedRequestsAndUnknownJobsAreRefused) {
    const struct {
        const char* name;
        std::function<HttpReply()> send;
        int status;
    } cases[] = {
        {"M submit without prompt", [&] { return mSubmit("mock-m-key", R"({"model":"sora-2"})"); },
         400},
        {"M submit not JSON", [&] { return mSubmit("mock-m-key", "model=sora-2"); }, 400},
        {"M submit as text/plain",
         [&] {
             // The body is valid JSON with both fields, so the content type alone causes the
             // refusal.
             return send("POST", "/m/v1/videos/generations",
                         {{"Authorization", "Bearer mock-m-key"}, {"Content-Type", "text/plain"}},
                         R"({"model":"m","prompt":"p"})");
         },
         400},
        {"Z submit as JSON",
         [&] {
             return send(
                 "POST", "/z/v1/videos",
                 {{"Authorization", "Bearer mock-z-key"}, {"Content-Type", "application/json"}},
                 R"({"model":"m","prompt":"p"})");
         },
         400},
        {"Z submit without model",
         [&] {
             return send("POST", "/z/v1/videos",
                         {{"Authorization", "Bearer mock-z-key"},
                          {"Content-Type", test::formContentType()}},
                         test::formBody({{"prompt", "p"}}));
         },
         400},
        {"image without contents", [&] { return generate("mock-z-key", R"({"prompt":"x"})"); },
         400},
        {"M query of an unknown job", [&] { return mQuery("task_unknown"); }, 404},
        {"Z query of an unknown job", [&] { return zQuery("video_unknown"); }, 404},
        {"GET on the M submit path",
         [&] {
             // A known path with the wrong method is answered like an unknown route, with 404 and
             // not 405.
             return send("GET", "/m/v1/videos/generations",
                         {{"Authorization", "Bearer mock-m-key"}});
         },
         404},
        {"unknown route", [&] { return send("GET", "/v1/tasks/x"); }, 404},
        {"unknown media", [&] { return send("GET", "/media/elsewhere/x.mp4"); }, 404},
        {"upload without a file part",
         [&] {
             // The form is well formed, but its part is called "image" and has no file name, while
             // the upload helper sends a part called "file" with one.
             return send("POST", "/imagehost/upload", {{"Content-Type", test::formContentType()}},
                         test::formBody({{"image", "bytes"}}));
         },
         400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.send().status, c.status) << c.name;
}

TEST_F(GatewayTest, ServerErrorsComeNTimesThenTheChannelRecovers) {
    // The counter falls by one for each refused M request, 2 to 1 to 0, and the third submission
    // succeeds. The Z request in between must not use up a step.
    gateway.setFailures(Channel::M, {.serverErrors = 2, .serverErrorStatus = 502});
    EXPECT_EQ(mSubmit().status, 502);
    EXPECT_EQ(zSubmit().status, 200); // other channels are not touched
    const HttpReply second = mSubmit();
    EXPECT_EQ(second.status, 502);
    EXPECT_TRUE(isJson(second.body));
    EXPECT_EQ(mSubmit().status, 200);
    // failures() returns the live state, so a used-up counter reads 0 and not the 2 that was set.
    EXPECT_EQ(gateway.failures(Channel::M).serverErrors, 0);

    gateway.setFailures(Channel::Media, {.serverErrors = 1});
    // No serverErrorStatus was given for this channel, so the default of 503 applies.
    EXPECT_EQ(send("GET", "/media/video/x.mp4").status, 503);
    EXPECT_EQ(send("GET", "/media/video/x.mp4").status, 200);
}

TEST_F(GatewayTest, FailureSwitchesShapeTheAnswers) {
    // The status stays 200, so a client can notice this failure only by trying to parse the body.
    const auto notJson = [](const HttpReply& r) {
        EXPECT_EQ(r.status, 200);
        EXPECT_FALSE(isJson(r.body)) << r.body;
    };
    // Each case sets one channel's switches, sends a request and checks the reply. Steps limits a
    // switch to submitting, querying or both, which is why the Query cases can still create their
    // job with the switch already on.
    const struct {
        const char* name;
        Channel channel;
        Failures failures;
        std::function<HttpReply()> send;
        std::function<void(const HttpReply&)> check;
    } cases[] = {
        {"M rejected",
         Channel::M,
         {.rejectStatus = 429},
         [&] { return mSubmit(); },
         [](const HttpReply& r) {
             EXPECT_EQ(r.status, 429);
             EXPECT_TRUE(isJson(r.body));
         }},
        {"M submit not JSON",
         Channel::M,
         {.invalidJson = Steps::Submit},
         [&] { return mSubmit(); },
         notJson},
        {"M query not JSON",
         Channel::M,
         {.invalidJson = Steps::Query},
         [&] { return mQuery(mJob()); },
         notJson},
        {"M code as text",
         Channel::M,
         {.wrongTypes = Steps::Submit},
         [&] { return mSubmit(); },
         [](const HttpReply& r) { EXPECT_TRUE(parsed(r).at("code").is_string()); }},
        {"M decimal progress",
         Channel::M,
         {.wrongTypes = Steps::Both},
         [&] {
             // The loop has already turned the switch on for both steps. It is taken off while the
             // job is created, so that mJob reads an ordinary answer, and put back for the query
             // under test.
             gateway.setFailures(Channel::M, {});
             const auto id = mJob();
             gateway.setFailures(Channel::M, {.wrongTypes = Steps::Both});
             return mQuery(id);
         },
         [](const HttpReply& r) { EXPECT_TRUE(parsed(r).at("data").at("progress").is_double()); }},
        {"Z rejected",
         Channel::Z,
         {.rejectStatus = 400},
         [&] { return zSubmit(); },
         [](const HttpReply& r) {
             EXPECT_EQ(r.status, 400);
             EXPECT_TRUE(isJson(r.body));
         }},
        {"Z submit not JSON",
         Channel::Z,
         {.invalidJson = Steps::Both},
         [&] { return zSubmit(); },
         notJson},
        {"Z query not JSON",
         Channel::Z,
         {.invalidJson = Steps::Query},
         [&] { return zQuery(zJob()); },
         notJson},
        {"Z numeric seconds",
         Channel::Z,
         {.wrongTypes = Steps::Submit},
         [&] { return zSubmit(); },
         [](const HttpReply& r) { EXPECT_TRUE(parsed(r).at("seconds").is_int64()); }},
        {"Z query numeric seconds",
         Channel::Z,
         {.wrongTypes = Steps::Query},
         [&] { return zQuery(zJob()); },
         [](const HttpReply& r) { EXPECT_TRUE(parsed(r).at("seconds").is_int64()); }},
        {"image not JSON",
         Channel::Image,
         {.invalidJson = Steps::Submit},
         [&] { return generate(); },
         notJson},
        {"image text index",
         Channel::Image,
         {.wrongTypes = Steps::Submit},
         [&] { return generate(); },
         [](const HttpReply& r) {
             // The index is an integer in a normal answer, so text here is the wrong type a client
             // has to cope with.
             EXPECT_TRUE(parsed(r).at("candidates").at(0).at("index").is_string());
         }},
        {"image stopped for safety",
         Channel::Image,
         {.finishReason = "SAFETY"},
         [&] { return generate(); },
         [](const HttpReply& r) {
             const auto answer = parsed(r);
             const auto& c = answer.at("candidates").at(0);
             EXPECT_EQ(c.at("finishReason"), "SAFETY");
             // The content and its parts list must still exist, since at() throws otherwise; what
             // is missing is the image data.
             for (const auto& part : c.at("content").at("parts").as_array())
                 EXPECT_FALSE(part.as_object().contains("inlineData"));
         }},
        {"image host numeric url",
         Channel::ImageHost,
         {.wrongTypes = Steps::Submit},
         [&] { return upload("bytes"); },
         [](const HttpReply& r) { EXPECT_TRUE(parsed(r).at("url").is_int64()); }},
        {"image host not JSON",
         Channel::ImageHost,
         {.invalidJson = Steps::Submit},
         [&] { return upload("bytes"); },
         notJson},
        {"media forbidden",
         Channel::Media,
         {.rejectStatus = 403},
         [&] { return send("GET", "/media/video/x.mp4"); },
         [](const HttpReply& r) { EXPECT_EQ(r.status, 403); }},
        {"slow answers",
         Channel::M,
         {.delay = 250ms},
         [&] { return mSubmit(); },
         [](const HttpReply& r) {
             EXPECT_EQ(r.status, 200);
             // The delay is read from the reply's field and not measured, so the check does not
             // depend on timing.
             EXPECT_EQ(r.delay, 250ms);
         }},
        {"media stalls",
         Channel::Media,
         {.stallAfterBytes = 1000},
         [&] { return send("GET", "/media/video/x.mp4"); },
         [](const HttpReply& r) { EXPECT_EQ(r.stallAfterBytes, 1000u); }},
    };
    for (const auto& c : cases) {
        // The check functions do not know the name of their case, so the trace adds it to their
        // failure messages.
        SCOPED_TRACE(c.name);
        // setFailures replaces the switches of one channel, so without this call those of earlier
        // cases would stay on in the others. Jobs and uploads made by earlier cases may remain.
        gateway.clearFailures();
        gateway.setFailures(c.channel, c.failures);
        c.check(c.send());
    }
}

TEST_F(GatewayTest, JobsSubmittedWhileJobFailsIsOnEndFailed) {
    gateway.setFailures(Channel::M, {.jobFails = true});
    gateway.setFailures(Channel::Z, {.jobFails = true});
    const std::string m = mJob();
    const std::string z = zJob();
    gateway.clearFailures(); // the outcome was fixed at submission

    // A job that is bound to fail still reports RUNNING on its first poll, and the failure shows
    // at the poll where it would have finished.
    EXPECT_EQ(parsed(mQuery(m)).at("data").at("status"), "RUNNING");
    const auto mData = parsed(mQuery(m)).at("data");
    EXPECT_EQ(mData.at("status"), "FAILED");
    EXPECT_EQ(mData.at("error").at("message"), "mock gateway: generation failed");
    EXPECT_FALSE(mData.as_object().contains("result"));

    EXPECT_EQ(parsed(zQuery(z)).at("status"), "processing");
    const auto zDone = parsed(zQuery(z));
    EXPECT_EQ(zDone.at("status"), "failed");
    // Z puts the error at the top level of the answer, whereas M nests it under data.
    EXPECT_EQ(zDone.at("error").at("message"), "mock gateway: generation failed");
    EXPECT_FALSE(zDone.as_object().contains("video_url"));

    // Images and uploads are answered at once without a job to poll, so here the switch changes
    // the direct answer.
    gateway.setFailures(Channel::Image, {.jobFails = true});
    const HttpReply image = generate();
    EXPECT_EQ(image.status, 200);
    // The failure is reported inside the body: the HTTP status is 200 while the error object holds
    // code 400.
    EXPECT_EQ(parsed(image).at("error").at("code"), 400);
    EXPECT_FALSE(parsed(image).as_object().contains("candidates"));

    gateway.setFailures(Channel::ImageHost, {.jobFails = true});
    const HttpReply hosted = upload("bytes");
    EXPECT_EQ(hosted.status, 200);
    // The field is present but empty, so a client has to check the address and not just the
    // status.
    EXPECT_EQ(parsed(hosted).at("url"), "");
}

TEST_F(GatewayTest, ImageHostStoresTheUploadAndServesItBack) {
    // The length is given because the text contains a zero byte. It counts 27 written bytes and
    // the literal's closing zero, so the upload tests both a zero and a line break inside the
    // data, and a zero at its end.
    const std::string bytes("\xff\xd8\xff\xe0 a tiny picture \r\n\0 end", 28);
    const auto answer = parsed(upload(bytes, "Ref Image.PNG"));
    const std::string url(answer.at("url").as_string());
    const std::string prefix = std::string(kBase) + "/media/upload/img_";
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    // The extension comes from the uploaded file name in lower case, even though these bytes begin
    // like a JPEG.
    EXPECT_TRUE(url.ends_with(".png")) << url;
    EXPECT_TRUE(answer.at("created").is_int64());
    EXPECT_EQ(answer.at("error"), "");

    // Removing the base leaves the path that send expects.
    const HttpReply served = send("GET", url.substr(std::string(kBase).size()));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, bytes);
}

TEST_F(GatewayTest, FixturesAreRealMedia) {
    // No job task_1 was submitted in this test; the sample video is served for such a name too.
    const HttpReply video = send("GET", "/media/video/task_1.mp4");
    EXPECT_EQ(headerOf(video, "Content-Type"), "video/mp4");
    // An MP4 file begins with a four-byte box size, followed by the box type "ftyp".
    EXPECT_EQ(video.body.substr(4, 4), "ftyp");
    EXPECT_LT(video.body.size(), 50'000u);
    const HttpReply thumb = send("GET", "/media/thumb/task_1.jpg");
    EXPECT_EQ(thumb.body.substr(0, 3), "\xff\xd8\xff");
    // FF D8 FF opens a JPEG and FF D9 is its end marker, so checking both ends also catches a file
    // that was cut short.
    EXPECT_EQ(thumb.body.substr(thumb.body.size() - 2), "\xff\xd9");
}

TEST(JobProgress, FinishesWhenBothThresholdsAreReached) {
    using namespace std::chrono;
    // `at` is the time since submission, not since the previous poll.
    struct Poll {
        milliseconds at;
        int progress;
        bool finished;
    };
    // Progress is the smaller of the share of polls and the share of time, rounded down. With {3,
    // 0ms} the polls give 33, 66 and 100, and a fourth stays at 100. With {1, 10s} a poll at 1 s
    // has reached its poll count but just 10 percent of the time, so it reports 10. With {4, 10s}
    // a poll at 9 s has 90 percent of the time but one poll of four, so it reports 25.
    const struct {
        const char* name;
        Finish finish;
        std::vector<Poll> polls;
    } cases[] = {
        {"three polls",
         {3, 0ms},
         {{0ms, 33, false}, {0ms, 66, false}, {0ms, 100, true}, {0ms, 100, true}}},
        {"ten seconds", {0, 10s}, {{2s, 20, false}, {5s, 50, false}, {10s, 100, true}}},
        {"the slower one counts", {1, 10s}, {{1s, 10, false}, {12s, 100, true}}},
        {"progress never goes back",
         {4, 10s},
         {{9s, 25, false}, {9500ms, 50, false}, {9600ms, 75, false}, {10s, 100, true}}},
        {"at once", {0, 0ms}, {{0ms, 100, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is read once and the offsets are added to it, so ten-second jobs are tested
        // without waiting.
        const auto start = Clock::now();
        Job job{.id = "j", .submittedAt = start};
        for (const auto& poll : c.polls) {
            // advance updates the job in place and counts the call as a poll, so the polls of a
            // case must run in order on the same job.
            advance(job, start + poll.at, c.finish);
            EXPECT_EQ(job.progress, poll.progress);
            EXPECT_EQ(job.finished, poll.finished);
        }
    }
}

TEST_F(GatewayTest, VideosAreServedInRangesWhileTheirETagHolds) {
    const std::string video(sampleVideo());
    const auto whole = send("GET", "/media/video/x.mp4");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(headerOf(whole, "Accept-Ranges"), "bytes");
    const std::string etag = headerOf(whole, "ETag");
    ASSERT_FALSE(etag.empty());

    // If-Range asks for the part only while the tag still matches; with the current tag the answer
    // is 206 and the rest of the file.
    const auto rest =
        send("GET", "/media/video/x.mp4", {{"Range", "bytes=1000-"}, {"If-Range", etag}});
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(headerOf(rest, "Content-Range"),
              fmt::format("bytes 1000-{}/{}", video.size() - 1, video.size()));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary bodies.
    EXPECT_TRUE(rest.body == video.substr(1000));

    // With an outdated tag the range is ignored and the whole file comes back with 200, so a
    // client does not join parts of two different versions.
    EXPECT_EQ(
        send("GET", "/media/video/x.mp4", {{"Range", "bytes=10-"}, {"If-Range", "\"old\""}}).status,
        200);
    // A start equal to the size is one past the last byte, so there is nothing to send and the
    // range is refused.
    EXPECT_EQ(send("GET", "/media/video/x.mp4", {{"Range", fmt::format("bytes={}-", video.size())}})
                  .status,
              416);
}

TEST_F(GatewayTest, MediaDropsOnceAndExpiresOnce) {
    gateway.setFailures(Channel::Media, {.dropOnceAfterBytes = 100});
    EXPECT_EQ(send("GET", "/media/video/x.mp4").closeAfterBytes, 100u);
    // The first reply used up the switch, so this one has no value in closeAfterBytes, and a retry
    // gets the full file.
    EXPECT_FALSE(send("GET", "/media/video/x.mp4").closeAfterBytes);

    // A job needs two polls by default: the first result is dropped, and the second carries the
    // address.
    const std::string id = zJob();
    (void)zQuery(id);
    const std::string first(parsed(zQuery(id)).at("video_url").as_string());
    // Turned on after the address was handed out, so the first download of that address is the one
    // that expires.
    gateway.setFailures(Channel::Media, {.expireOnce = true});
    const std::string path = first.substr(std::string(kBase).size());
    EXPECT_EQ(send("GET", path).status, 403);
    EXPECT_EQ(send("GET", path).status, 403) << "an expired address stays expired";
    // Querying the finished job again gives a different address in place of the expired one. It
    // downloads normally because the switch was spent on the first address.
    const std::string fresh(parsed(zQuery(id)).at("video_url").as_string());
    EXPECT_NE(fresh, first);
    EXPECT_EQ(send("GET", fresh.substr(std::string(kBase).size())).status, 200);
}

} // namespace
} // namespace reelvane::mockgateway
