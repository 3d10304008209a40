/*
 * Drives the image upload handler with built requests and checks the JSON answer, the file on
 * disk, the log lines and what a local HTTP server playing the image host received. Requests go
 * from fileRequest or uploadRequest into the fixture's upload, which builds a handler over the
 * fixture's folder and settings store. The store is shared with the handler, so hosting can be
 * switched on or redirected after the handler exists. Together the tests fix one rule: a bad
 * request or a failed save is an error, while a failed send to the host still answers 200, with
 * the image kept locally and a warning.
 */
#include "api/handler/image_handler.h"
#include "api/multipart/form_data.h"
#include "config/config.h"
#include "config/config_store.h"
#include "httputil/multipart.h"
#include "queue/log_capture.h"
#include "support/logger.h"
#include "support/time_text.h"
#include "testsupport/http_server.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace reelvane;
using namespace std::chrono_literals;
using api::handler::ImageHandlerOptions;
using testutil::HttpReply;
using testutil::HttpServer;

namespace fs = std::filesystem;

namespace {

constexpr const char* kHostingOff = "图床未启用，图片仅保存在本地，无法提交给AI服务生成视频";

// Bytes that a careless reader would cut short: line breaks, NUL and boundary-like text.
const std::string kImage("\x89PNG\r\n\x1a\n\0\r\n--\r\n\r\n--boundary\r\n", 30);

// The error text goes in unescaped, so callers may pass only text without quotes or backslashes.
// Bodies are compared as whole strings, which also fixes the order of the keys and the presence of
// the empty ones.
std::string failureBody(const std::string& error) {
    return R"({"success":false,"localUrl":"","localPath":"","remoteUrl":"","filename":"","error":")" +
           error + "\"}";
}

// An empty content type leaves the header out altogether instead of sending it blank.
api::Request uploadRequest(std::string contentType, std::string body) {
    api::Request r;
    r.method = "POST";
    r.target = r.path = "/api/images/upload";
    if (!contentType.empty())
        r.headers.emplace_back("Content-Type", std::move(contentType));
    r.body = std::move(body);
    // Gives the upload a caller's key, so that the test inspecting the host's request has
    // something that must not be passed on.
    r.apiKey = "key-1";
    return r;
}

// A text field comes before the file, so the handler has to look past the first part to find the
// image. The content type comes from the builder because it names the boundary used in the body;
// the two must travel together.
api::Request fileRequest(const std::string& partType, const std::string& data,
                         const std::string& fileName = "cat.png",
                         const std::string& field = "file") {
    auto form = httputil::buildMultipart({{"note", "x"}}, {{field, fileName, partType, data}});
    EXPECT_TRUE(form);
    return uploadRequest(form->contentType, form->body);
}

// Each test gets its own folder, settings and log capture, because gtest builds a new fixture
// object per test.
class ImageUpload : public ::testing::Test {
protected:
    ImageUpload() {
        // Created here and not by the handler: a handler pointed at a folder that does not exist
        // must fail, as a later test checks.
        fs::create_directory(imageDir);
        setHosting(false, "");
    }

    // The first call creates the store and later calls update it in place. Replacing the pointer
    // instead would leave a handler that is already built reading the old settings.
    void setHosting(bool enabled, const std::string& url) {
        auto cfg = config::DefaultConfig();
        cfg.ImageHosting = config::ImageHostingConfig{enabled, url};
        if (!settings)
            settings = std::make_shared<config::ConfigStore>(std::move(cfg));
        else
            (void)settings->update([&](config::Config& c) {
                // Copies only the hosting section, so other settings a test has changed in the
                // store stay as they are.
                c.ImageHosting = cfg.ImageHosting;
                return Status{};
            });
    }

    // Builds a new handler for each call from the current imageDir and settings. Tests that need
    // one handler across several uploads, or across a change of settings, build their own.
    api::Response upload(api::Request request, const ImageHandlerOptions& options = {}) {
        auto handler = api::handler::NewImageHandler(imageDir, settings, options);
        return handler->Upload(request);
    }

    // A body that is not JSON throws and fails the test, so callers check the status first to get
    // the body printed.
    static boost::json::object answerOf(const api::Response& r) {
        return boost::json::parse(r.body).as_object();
    }

    // Lists every entry, so a leftover temporary file counts as well. The order is unspecified,
    // which does not matter while callers expect one file or none. The folder must exist, or the
    // iterator throws.
    std::vector<std::string> storedFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(imageDir))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Asks for exactly one match, so a message logged twice fails just as a missing one does. The
    // text is quoted by the logger's own rule first, since messages with spaces or colons may be
    // written in another form.
    bool logged(const std::string& msg) const {
        return log.count("level=INFO msg=" + log::quoteIfNeeded(msg)) == 1;
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    fs::path imageDir = dir / "images";
    std::shared_ptr<config::ConfigStore> settings;
};

std::string text(const boost::json::object& o, std::string_view key) {
    return std::string(o.at(key).as_string());
}

} // namespace

TEST_F(ImageUpload, StoresTheImageUnderItsDigestAndTime) {
    // The clock is read on both sides of the upload because the file name carries a time the test
    // cannot know in advance.
    const auto before = std::chrono::system_clock::now();
    auto r = upload(fileRequest("image/png", "hello"));
    const auto after = std::chrono::system_clock::now();
    ASSERT_EQ(r.status, 200) << r.body;

    const auto files = storedFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto name = files[0];
    std::smatch m;
    // The first 12 hex digits of the MD5 of "hello", which is 5d41402abc4b2a76b9719d911017c592,
    // then a Unix time in milliseconds. Such a time has 13 digits from 2001 until 2286.
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(5d41402abc4b_(\d{13})\.png)"))) << name;
    const auto millis = std::stoll(m[1]);
    // The bounds are inclusive because all three readings can fall within the same millisecond.
    EXPECT_GE(millis, unixMillis(before));
    EXPECT_LE(millis, unixMillis(after));

    const auto path = (imageDir / name).string();
    // With hosting off the answer is a success that carries a warning, has an empty remoteUrl and
    // leaves out the error key.
    EXPECT_EQ(r.body, R"({"success":true,"localUrl":"/images/)" + name + R"(","localPath":")" +
                          path + R"(","remoteUrl":"","filename":")" + name + R"(","warning":")" +
                          kHostingOff + "\"}");
    EXPECT_EQ(r.headers, (api::HeaderList{{"Content-Type", "application/json; charset=utf-8"}}));
    EXPECT_EQ(testutil::readFile(path), "hello");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: the owner may
    // write, all others may only read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(logged("图片上传: " + name + " (图床未启用)"));
}

TEST_F(ImageUpload, PartTypeDecidesAcceptanceAndExtension) {
    struct Case {
        std::string partType;
        std::optional<std::string> ext; // none: refused
    };
    // The type is matched as a whole and with its case: image/PNG, the alias image/jpg and a type
    // followed by a parameter are all refused, although image/png and image/jpeg are accepted.
    const std::vector<Case> cases = {
        {"image/jpeg", ".jpg"},  {"image/png", ".png"}, {"image/gif", ".gif"},
        {"image/webp", ".webp"}, {"image/jpg", {}},     {"image/PNG", {}},
        {"image/png; q=1", {}},  {"image/svg+xml", {}}, {"application/octet-stream", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partType);
        // Emptied for each case, so that a file stored by an accepted type cannot spoil the
        // emptiness check of a refused one.
        fs::remove_all(imageDir);
        fs::create_directory(imageDir);
        // The bytes are never inspected: a PNG sent as JPEG is a JPEG.
        auto r = upload(fileRequest(c.partType, kImage));
        if (!c.ext) {
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body, failureBody("不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP"));
            EXPECT_TRUE(storedFiles().empty());
            continue;
        }
        ASSERT_EQ(r.status, 200) << r.body;
        const auto name = text(answerOf(r), "filename");
        EXPECT_TRUE(name.ends_with(*c.ext)) << name;
        EXPECT_EQ(testutil::readFile(imageDir / name), kImage);
    }
}

// Neither the .png file name nor the field name makes up for a missing type. The message is the
// one for an unsupported format, which shows that the part itself was found and counted as a file.
TEST_F(ImageUpload, PartWithoutContentTypeIsRefused) {
    auto r = upload(uploadRequest("multipart/form-data; boundary=b",
                                  "--b\r\nContent-Disposition: form-data; name=file; "
                                  "filename=a.png\r\n\r\nPNG\r\n--b--\r\n"));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, failureBody("不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP"));
}

TEST_F(ImageUpload, SizeLimitIsInclusive) {
    const std::string limit(api::handler::kMaxImageBytes, 'a');
    // Pins the constant to 10 * 1024 * 1024, so changing the limit fails here and not only at the
    // edges below.
    ASSERT_EQ(limit.size(), 10485760u);
    // The multipart framing makes this request longer than 10485760 bytes, so its acceptance shows
    // that the limit applies to the image data and not to the whole body.
    auto ok = upload(fileRequest("image/gif", limit));
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(fs::file_size(text(answerOf(ok), "localPath")), 10485760u);

    fs::remove_all(imageDir);
    fs::create_directory(imageDir);
    // One byte over, 10485761, is refused before anything is left in the folder.
    auto big = upload(fileRequest("image/gif", limit + "a"));
    EXPECT_EQ(big.status, 400);
    EXPECT_EQ(big.body, failureBody("文件过大，最大支持 10MB"));
    EXPECT_TRUE(storedFiles().empty());
}

TEST_F(ImageUpload, BodiesWithoutAFilePartAreRefused) {
    const std::string cd = "Content-Disposition: form-data; name=";
    struct Case {
        std::string label;
        std::string contentType;
        std::string body;
    };
    // A body that cannot be parsed and a valid form without a usable file get the same answer, so
    // the client is not told which it was. An empty file name is what a browser sends when the
    // user chose nothing, and a field without any file name is plain text even when it is called
    // file.
    const std::vector<Case> cases = {
        {"JSON body", "application/json", R"({"file":"x"})"},
        {"no content type", "", "--b\r\n" + cd + "file; filename=a.png\r\n\r\nx\r\n--b--"},
        {"empty body", "multipart/form-data; boundary=b", ""},
        {"no closing boundary", "multipart/form-data; boundary=b",
         "--b\r\n" + cd + "file; filename=a.png\r\nContent-Type: image/png\r\n\r\nx"},
        {"other boundary", "multipart/form-data; boundary=c",
         "--b\r\n" + cd + "file; filename=a.png\r\nContent-Type: image/png\r\n\r\nx\r\n--b--"},
        {"other field", "multipart/form-data; boundary=b",
         "--b\r\n" + cd + "image; filename=a.png\r\nContent-Type: image/png\r\n\r\nx\r\n--b--"},
        {"text field named file", "multipart/form-data; boundary=b",
         "--b\r\n" + cd + "file\r\nContent-Type: image/png\r\n\r\nx\r\n--b--"},
        {"no file chosen", "multipart/form-data; boundary=b",
         "--b\r\n" + cd + "file; filename=\"\"\r\nContent-Type: image/png\r\n\r\n\r\n--b--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = upload(uploadRequest(c.contentType, c.body));
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, failureBody("请选择要上传的图片"));
    }
    // One check after the loop is enough: none of the cases may store anything, so a file left by
    // any of them shows up here.
    EXPECT_TRUE(storedFiles().empty());
}

TEST_F(ImageUpload, UnwritableFolderIsAServerError) {
    // Must be changed before upload is called, since that is when the handler receives the folder.
    imageDir = dir / "missing";
    auto r = upload(fileRequest("image/png", kImage));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, failureBody("保存文件失败"));
    // The handler may not create the missing folder on its own; storedFiles cannot be used here
    // because it would throw.
    EXPECT_FALSE(fs::exists(imageDir));
}

TEST_F(ImageUpload, HostedImageGetsItsPublicAddress) {
    // The extra keys in this reply, including an empty error, must not keep the url from being
    // used.
    HttpServer host([](const testutil::HttpRequest&) {
        return HttpReply::json(200,
                               R"({"url":"https://img.example/a.png","created":17,"error":""})");
    });
    // Settings changed after the handler was built still apply to the next upload.
    auto handler = api::handler::NewImageHandler(imageDir, settings);
    setHosting(true, host.url("/upload"));
    auto request = fileRequest("image/webp", kImage, "my cat.webp");
    auto r = handler->Upload(request);
    ASSERT_EQ(r.status, 200) << r.body;

    const auto answer = answerOf(r);
    EXPECT_EQ(text(answer, "remoteUrl"), "https://img.example/a.png");
    // The warning appears only when hosting was off or failed, so a client can take its absence as
    // full success.
    EXPECT_FALSE(answer.contains("warning"));
    EXPECT_FALSE(answer.contains("error"));
    const auto name = text(answer, "filename");
    EXPECT_EQ(testutil::readFile(imageDir / name), kImage);
    EXPECT_TRUE(logged("图片上传成功: " + name + " -> https://img.example/a.png"));

    ASSERT_EQ(host.requestCount(), 1u);
    const auto sent = host.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/upload");
    // The key the client sent to this service must not reach the image host under either header.
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_FALSE(sent.hasHeader("X-API-Key"));
    auto parts = api::multipart::parseRequest(sent.header("Content-Type"), sent.body);
    ASSERT_TRUE(parts) << parts.error().text;
    // Only the image is passed on; the text field that came with the upload is dropped.
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].name, "file");
    // The host sees the client's own file name, not the digest name used on disk, and a generic
    // type in place of the image/webp that was uploaded.
    EXPECT_EQ((*parts)[0].fileName, "my cat.webp");
    EXPECT_EQ((*parts)[0].contentType, "application/octet-stream");
    EXPECT_EQ((*parts)[0].data, kImage);
}

TEST_F(ImageUpload, HostFailuresLeaveTheImageStoredWithAWarning) {
    struct Case {
        std::string label;
        HttpReply reply;
        std::string warning; // exact, or the start when `prefixOnly`
        std::string log;     // a further line expected before the warning's own
        bool prefixOnly = false;
    };
    const std::string ok = R"({"url":"https://img.example/a.png"})";
    // A status other than 200 fails even when the body holds a usable url, as the 201 case shows.
    // A body of null decodes but counts as having no url, whereas HTML, an array or a numeric url
    // are decoding errors.
    const std::vector<Case> cases = {
        {"server error", HttpReply::text(500, "boom"), "图床返回状态码: 500, 响应: boom",
         "图床上传失败 - 状态码: 500, 响应: boom, 文件名: cat.png, Content-Type: image/png"},
        {"refused", HttpReply::text(413, "too big"), "图床返回状态码: 413, 响应: too big",
         "图床上传失败 - 状态码: 413, 响应: too big, 文件名: cat.png, Content-Type: image/png"},
        {"created is not 200", HttpReply::json(201, ok), "图床返回状态码: 201, 响应: " + ok,
         "图床上传失败 - 状态码: 201, 响应: " + ok + ", 文件名: cat.png, Content-Type: image/png"},
        {"empty url", HttpReply::json(200, R"({"url":""})"), R"(图床响应中没有 URL: {"url":""})",
         ""},
        {"null answer", HttpReply::json(200, "null"), "图床响应中没有 URL: null", ""},
        {"HTML page", HttpReply::text(200, "<html>"), "解析图床响应失败: ", "", true},
        {"url of the wrong type", HttpReply::json(200, R"({"url":12345,"created":"now"})"),
         "解析图床响应失败: ", "", true},
        {"an array", HttpReply::json(200, R"(["https://img.example/a.png"])"),
         "解析图床响应失败: ", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each case starts its request count at zero. The reply is captured by
        // reference, which holds because the server is gone before the loop moves on.
        HttpServer host([&](const testutil::HttpRequest&) { return c.reply; });
        setHosting(true, host.url("/upload"));
        auto r = upload(fileRequest("image/png", kImage));
        ASSERT_EQ(r.status, 200) << r.body;
        const auto answer = answerOf(r);
        EXPECT_TRUE(answer.at("success").as_bool());
        EXPECT_EQ(text(answer, "remoteUrl"), "");
        EXPECT_EQ(testutil::readFile(text(answer, "localPath")), kImage);
        EXPECT_EQ(host.requestCount(), 1u) << "one attempt only";

        const auto warning = text(answer, "warning");
        const std::string head = "图床上传失败: ", tail = "，图片已保存本地";
        // Checked before the cut below, whose length would wrap around if the warning were shorter
        // than its two ends.
        ASSERT_TRUE(warning.starts_with(head) && warning.ends_with(tail)) << warning;
        // Lengths are in bytes: head is 20 and tail 24 in UTF-8. The null case gives a warning of
        // 75 bytes, so 75 - 20 - 24 = 31 bytes remain for the error.
        const auto error = warning.substr(head.size(), warning.size() - head.size() - tail.size());
        // The decoder's own wording is not fixed, only that some text follows the prefix.
        if (c.prefixOnly)
            EXPECT_TRUE(error.starts_with(c.warning) && error.size() > c.warning.size()) << error;
        else
            EXPECT_EQ(error, c.warning);
        EXPECT_TRUE(logged("图床上传失败: " + error)) << error;
        // Only the status failures have this extra line, which names the client's file and type
        // next to the host's answer.
        if (!c.log.empty()) {
            EXPECT_TRUE(logged(c.log));
        }
        if (c.prefixOnly) { // the decoder's text, then the body as received
            EXPECT_TRUE(logged(error + ", 响应: " + c.reply.body));
        }
    }
}

TEST_F(ImageUpload, UnreachableSlowOrMissingHostIsAWarning) {
    auto warningOf = [](const api::Response& r) {
        EXPECT_EQ(r.status, 200) << r.body;
        return text(answerOf(r), "warning");
    };

    // Enabled without an address is a failure with its own text, unlike hosting switched off.
    setHosting(true, "");
    EXPECT_EQ(warningOf(upload(fileRequest("image/png", kImage))),
              "图床上传失败: 图床地址未配置，图片已保存本地");

    std::string closedUrl;
    {
        // Started only to obtain an address on this machine; the server ends with the block, so
        // nothing should be listening there when the upload tries it.
        HttpServer gone([](const testutil::HttpRequest&) { return HttpReply{}; });
        closedUrl = gone.url("/upload");
    }
    setHosting(true, closedUrl);
    auto down = warningOf(upload(fileRequest("image/png", kImage)));
    // The middle depends on the system's connection error, so only the fixed ends are compared.
    EXPECT_TRUE(down.starts_with("图床上传失败: ") && down.ends_with("，图片已保存本地")) << down;

    HttpServer stalled([](const testutil::HttpRequest&) {
        HttpReply r;
        r.stall = true;
        return r;
    });
    setHosting(true, stalled.url("/upload"));
    const auto start = std::chrono::steady_clock::now();
    auto slow = warningOf(upload(fileRequest("image/png", kImage), {.hostTimeout = 300ms}));
    // Far above the 300 ms timeout so that a busy machine does not fail the test, yet low enough
    // to catch a handler that ignores the option.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(slow.starts_with("图床上传失败: ")) << slow;
    EXPECT_EQ(stalled.requestCount(), 1u);

    // A request whose client went away does not wait for the host.
    std::stop_source gone;
    // Stopped before the upload starts, while the settings still point at the stalled host. The
    // image is stored all the same and the cancellation shows up only in the warning.
    gone.request_stop();
    auto request = fileRequest("image/png", kImage);
    request.token = gone.get_token();
    auto stopped = warningOf(upload(request));
    EXPECT_EQ(stopped, "图床上传失败: " + httputil::cancelledError().text + "，图片已保存本地");
}

TEST_F(ImageUpload, SendsToTheHostInFlightAreCappedByTheGatewaySetting) {
    HttpServer host([](const testutil::HttpRequest&) {
        auto r = HttpReply::json(200, R"({"url":"https://img.example/a.png"})");
        // Keeps the first send open long enough for the count below to be taken while it is still
        // running.
        r.delay = 400ms;
        return r;
    });
    setHosting(true, host.url("/upload"));
    (void)settings->update([](config::Config& c) {
        c.GatewayConcurrency = 1;
        return Status{};
    });
    // All three threads go through this one handler.
    auto handler = api::handler::NewImageHandler(imageDir, settings);
    std::vector<std::thread> uploads;
    // Sized before the threads start, so each one writes to its own element and the vector never
    // moves.
    std::vector<std::string> remotes(3);
    for (std::size_t i = 0; i < remotes.size(); ++i)
        uploads.emplace_back([&, i] {
            // The index makes the images differ, so each has its own digest and file name.
            auto request = fileRequest("image/png", kImage + std::to_string(i));
            remotes[i] = text(answerOf(handler->Upload(request)), "remoteUrl");
        });
    ASSERT_TRUE(host.waitForRequests(1, 5s));
    // Half of the host's 400 ms delay: long enough for the other threads to reach the host if
    // nothing held them back, short enough that the first send has not ended.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(host.requestCount(), 1u) << "the others wait for the first to end";
    for (auto& t : uploads)
        t.join();
    // Uploads over the cap wait for their turn and are then sent; they are not dropped or answered
    // with a warning.
    EXPECT_EQ(host.requestCount(), 3u);
    for (const auto& remote : remotes)
        EXPECT_EQ(remote, "https://img.example/a.png");
}
