// geminiimg against a loopback Z-channel gateway, storing into a temporary image folder.
#include "gateway_fixture.h"
#include "provider/geminiimg/geminiimg.h"
#include "testsupport/temp_dir.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace reelvane::provider {
namespace {

namespace fs = std::filesystem;
using testing::FakeGateway;
using testing::fastClient;
using testing::kZKey;
using testing::kZKeyEscaped;
using testing::settingsFor;
using testutil::HttpReply;

// "\x89PNG..." with a NUL and high bytes, and its base64 form.
const std::string kImageBytes("\x89PNG\r\n\x1a\n\x00\xff\x10", 11);
// The 11 bytes above in 16 characters. The two constants must be changed together, since the
// stored file is compared with the raw bytes.
constexpr const char* kImageBase64 = "iVBORw0KGgoA/xA=";

// Builds a full answer with a text part ahead of the image, so the provider has to look past the
// first part. The safetyRatings entry is an extra that must not upset the reading.
std::string imageAnswer(const std::string& mimeType, const std::string& data = kImageBase64) {
    return R"({"candidates":[{"content":{"role":"model","parts":[{"text":"这是图片"},)"
           R"({"inlineData":{"mimeType":")" +
           mimeType + R"(","data":")" + data +
           R"("}}]},"finishReason":"STOP","index":0,"safetyRatings":[{"x":1}]}],)"
           R"("usageMetadata":{"promptTokenCount":5,"candidatesTokenCount":1290,"totalTokenCount":1295},)"
           R"("modelVersion":"gemini-3-pro-image-preview","responseId":"resp-1"})";
}

// Members are built in the order they are declared, and each of the later ones needs earlier ones:
// the folder path needs temp, the settings need the gateway's address and the folder, and the
// provider needs the settings. Keep that order when adding members.
class GeminiImgTest : public ::testing::Test {
protected:
    testutil::TempDir temp;
    // Just a path at this point. The folder is not made here, so a successful submission also
    // shows that the provider creates it, parents included.
    fs::path imageDir = temp / "data/images";
    FakeGateway gateway;
    std::shared_ptr<config::ConfigStore> store =
        settingsFor(gateway.url(), [this](config::Config& c) { c.ImageDir = imageDir.string(); });
    std::shared_ptr<geminiimg::GeminiImgProvider> provider =
        geminiimg::NewGeminiImgProvider(store, fastClient());

    // A refused image still comes back as a value, with Success false and a text in Error. If
    // there is no value at all, the test is marked failed and a default result is returned, so
    // that the caller's checks can go on.
    SubmitResult submit(const SubmitParams& params) {
        auto r = provider->Submit({}, params);
        EXPECT_TRUE(r.has_value());
        return r.value_or(SubmitResult{});
    }

    // A folder that does not exist counts as holding no files, which is the normal state when
    // nothing has been stored.
    std::vector<fs::path> storedFiles() const {
        std::vector<fs::path> files;
        if (fs::exists(imageDir))
            for (const auto& e : fs::directory_iterator(imageDir))
                files.push_back(e.path());
        return files;
    }
};

const SubmitParams kAsk{.Prompt = "画一只猫", .Model = "gemini-3-pro-image-preview"};

TEST_F(GeminiImgTest, SubmitSendsTheGenerateContentRequest) {
    gateway.answer(HttpReply::json(200, imageAnswer("image/png")));
    SubmitParams params = kAsk;
    params.AspectRatio = "1:1";
    params.ImageSize = "2k";
    params.Duration = 10;
    // Five entries go in and three parts come out. The web address is left out, and so is one of
    // the two odd entries in the middle, while the other becomes a part with empty data and type.
    // The PNG and WebP entries are split into their type and data.
    params.ImageURLs = {"https://web/x.png",
                        "data:image/png;base64,iVBORw0KGgo=", "data:image/jpeg",
                        "data:text/plain,abc", "data:image/webp;base64,UklGRg=="};
    EXPECT_TRUE(submit(params).Success);

    auto req = gateway.lastRequest();
    EXPECT_EQ(req.method, "POST");
    // The key travels in the query, in its escaped form, and not in an Authorization header.
    EXPECT_EQ(req.target,
              std::string("/v1beta/models/gemini-3-pro-image-preview:generateContent?key=") +
                  kZKeyEscaped);
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_FALSE(req.hasHeader("Authorization"));
    // Compared as exact text, so the order of the keys counts: they are sorted by name at every
    // level. The size "2k" is sent as "2K", and the duration has no place in the request.
    EXPECT_EQ(req.body,
              R"({"contents":[{"parts":[{"text":"画一只猫"},)"
              R"({"inline_data":{"data":"iVBORw0KGgo=","mime_type":"image/png"}},)"
              R"({"inline_data":{"data":"","mime_type":""}},)"
              R"({"inline_data":{"data":"UklGRg==","mime_type":"image/webp"}}],"role":"user"}],)"
              R"("generationConfig":{"imageConfig":{"aspectRatio":"1:1","imageSize":"2K"},)"
              R"("responseModalities":["TEXT","IMAGE"]}})");

    // Without options the aspect ratio is still sent, as an empty string, and the size becomes
    // "1K".
    submit(kAsk);
    EXPECT_EQ(gateway.lastRequest().body,
              R"({"contents":[{"parts":[{"text":"画一只猫"}],"role":"user"}],)"
              R"("generationConfig":{"imageConfig":{"aspectRatio":"","imageSize":"1K"},)"
              R"("responseModalities":["TEXT","IMAGE"]}})");
}

TEST_F(GeminiImgTest, StoresTheImageAndReportsItComplete) {
    gateway.answer(HttpReply::json(200, imageAnswer("image/png")));
    // Under this mask a file created with mode 0644 would end up as 0600. The 0644 expected below
    // therefore needs the provider to set the mode itself. The mask holds for the whole process,
    // so it is put back right after the call, before an ASSERT can leave the test.
    const mode_t oldMask = ::umask(077);
    auto result = submit(kAsk);
    ::umask(oldMask);

    ASSERT_TRUE(result.Success) << result.Error;
    EXPECT_TRUE(result.IsCompleted);
    EXPECT_EQ(result.ExternalTaskID, "resp-1");
    EXPECT_EQ(result.MimeType, "image/png");
    const auto files = storedFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto name = files[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{8}_[0-9]{13}\\.png"))) << name;
    // One file under two names: the address a browser asks for and the path on disk.
    EXPECT_EQ(result.MediaURL, "/images/" + name);
    EXPECT_EQ(result.LocalMediaPath, (imageDir / name).string());
    EXPECT_EQ(testutil::readFile(files[0]), kImageBytes);
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The kept response is a short form of the answer. The candidates are dropped, and with them
    // the image data, while the finish reason is lifted to the top level.
    ASSERT_TRUE(result.RawResponse);
    EXPECT_EQ(
        boost::json::serialize(*result.RawResponse),
        R"({"modelVersion":"gemini-3-pro-image-preview","responseId":"resp-1","finishReason":"STOP",)"
        R"("usageMetadata":{"promptTokenCount":5,"candidatesTokenCount":1290,"totalTokenCount":1295}})");
}

TEST_F(GeminiImgTest, ExtensionFollowsTheMediaType) {
    // An empty type is stored as .jpg, yet the result still reports the type as empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"image/jpeg", ".jpg"}, {"image/webp", ".webp"}, {"image/gif", ".gif"}, {"", ".jpg"}};
    for (const auto& [type, extension] : cases) {
        gateway.answer(HttpReply::json(200, imageAnswer(type)));
        auto result = submit(kAsk);
        ASSERT_TRUE(result.Success) << result.Error;
        EXPECT_TRUE(result.LocalMediaPath.ends_with(extension)) << result.LocalMediaPath;
        EXPECT_EQ(result.MimeType, type);
    }
    // The same picture was submitted four times and gave four files, so a later one does not
    // replace an earlier one.
    EXPECT_EQ(storedFiles().size(), cases.size());
}

TEST_F(GeminiImgTest, RefusedAnswersStoreNothing) {
    // Ends a candidate, the list and the whole answer, so cases using it open those three and
    // close just the content themselves.
    const std::string stop = R"(,"finishReason":"STOP"}]})";
    const std::string png = R"({"inlineData":{"mimeType":"image/png","data":"iVBORw0KGgo="}})";
    const std::string invalid = "无效的响应格式: ";
    // Each answer arrives with HTTP 200, so the refusal has to come from its body. The SAFETY case
    // holds a complete image and must still store nothing. In "ab$d" the bad character is at
    // offset 2, counted from zero. A field of the wrong type is named by its full path, and 1.5
    // does not pass as an integer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"error":{"code":400,"message":"API key not valid","status":"INVALID_ARGUMENT"}})",
         "[400] API key not valid"},
        {R"({"candidates":[]})", "没有生成结果"},
        {"{}", "没有生成结果"},
        {R"({"candidates":[{"content":{"parts":[)" + png + R"(]},"finishReason":"SAFETY"}]})",
         "生成被中断: SAFETY"},
        {R"({"candidates":[{"content":{"parts":[{"text":"不行"}]})" + stop, "响应中没有图片数据"},
        {R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":""}}]})" +
             stop,
         "响应中没有图片数据"},
        {R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":"ab$d"}}]})" +
             stop,
         "解码图片失败: illegal base64 data at input byte 2"},
        {R"({"candidates":[{"index":"0"}]})",
         invalid + "candidates[0].index: expected integer, found string"},
        {R"({"candidates":{}})", invalid + "candidates: expected array, found object"},
        {R"({"candidates":[{"content":{"parts":[{"inlineData":"x"}]}}]})",
         invalid + "candidates[0].content.parts[0].inlineData: expected object, found string"},
        {R"({"usageMetadata":{"totalTokenCount":1.5}})",
         invalid + "usageMetadata.totalTokenCount: expected integer, found number"},
        {R"({"error":{"code":"400"}})", invalid + "error.code: expected integer, found string"},
        {"null", invalid + "expected object, found null"},
        {"[1]", invalid + "expected object, found array"},
    };
    for (const auto& [answer, error] : cases) {
        gateway.answer(HttpReply::json(200, answer));
        const auto r = submit(kAsk);
        EXPECT_FALSE(r.Success) << answer;
        EXPECT_FALSE(r.IsCompleted) << answer;
        EXPECT_EQ(r.Error, error) << answer;
    }
    // Not JSON at all. Only the start of the error is checked, as the rest depends on the parser's
    // wording.
    gateway.answer(HttpReply::text(200, "<html>gateway</html>"));
    EXPECT_TRUE(submit(kAsk).Error.starts_with(invalid));
    // Checked once at the end, for all the answers above together.
    EXPECT_TRUE(storedFiles().empty());
}

TEST_F(GeminiImgTest, FolderThatCannotBeMadeFailsTheSubmission) {
    // An ordinary file stands where the parent folder should be, so creating "images" below it
    // fails whatever the user's rights.
    testutil::writeFile(temp / "plain-file", "x");
    ASSERT_TRUE(store->update([&](config::Config& c) -> Status {
        c.ImageDir = (temp / "plain-file" / "images").string();
        return {};
    }));
    // The answer is a good one, so the folder is the one thing that can fail. The provider was
    // built before the settings changed, so it must read the folder from the store at the time of
    // the submission.
    gateway.answer(HttpReply::json(200, imageAnswer("image/png")));
    const auto r = submit(kAsk);
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Error.starts_with("创建目录失败: ")) << r.Error;
}

TEST_F(GeminiImgTest, TheKeyNeverShowsInAResult) {
    const std::string key = kZKey, escaped = kZKeyEscaped;
    std::vector<std::string> texts;
    // Submits once, expects a failure and keeps its text, so that all of them can be searched
    // together at the end.
    auto collect = [&] {
        auto r = submit(kAsk);
        EXPECT_FALSE(r.Success);
        texts.push_back(r.Error);
    };
    gateway.answer(HttpReply::text(400, "bad key " + key + " in ?key=" + escaped));
    collect();
    gateway.answer(HttpReply::text(503, "down for key=" + escaped));
    // The gateway's list of requests goes on growing when a new answer is set, so the retries are
    // counted from here.
    const auto before = gateway.requests().size();
    collect();
    EXPECT_EQ(gateway.requests().size(), before + 3); // two retries
    gateway.answer(
        HttpReply::json(200, R"({"error":{"code":403,"message":"key )" + key + R"( blocked"}})"));
    collect();
    gateway.answer(HttpReply::text(200, "<p>" + key + "</p>"));
    collect();
    // The redirect target carries the key too, so a message that quotes the target would show it.
    gateway.answer(HttpReply::redirect(302, "/elsewhere?key=" + escaped));
    collect();
    ASSERT_TRUE(store->update([](config::Config& c) -> Status {
        // Nothing normally listens on this port, so the request fails before any answer arrives.
        // The error text then comes from the connection attempt, whose address includes the key.
        c.ZBaseURL = "http://127.0.0.1:1";
        return {};
    }));
    collect();

    ASSERT_EQ(texts.size(), 6u);
    // The plain and the escaped form of the key are each replaced, and the text around them stays
    // readable.
    EXPECT_EQ(texts[0], "HTTP 400: bad key *** in ?key=***");
    EXPECT_EQ(texts[2], "[403] key *** blocked");
    for (const auto& text : texts) {
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(key), std::string::npos) << text;
        EXPECT_EQ(text.find(escaped), std::string::npos) << text;
        // Both forms begin with this, so a key that was masked only in part is found as well.
        EXPECT_EQ(text.find("z-key"), std::string::npos) << text;
    }
}

// The image is already stored when Submit returns, so any id is reported as finished and the
// gateway sees no request.
TEST_F(GeminiImgTest, PollReportsCompletedWithoutAsking) {
    auto r = provider->Poll({}, "anything");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status, "completed");
    EXPECT_EQ(r->Progress, 100);
    EXPECT_TRUE(gateway.requests().empty());
}

} // namespace
} // namespace reelvane::provider
