/*
 * Calls the image handler's rehost operation directly, without a router, and checks both its
 * answer and what reaches an image host run by the test. The fixture prepares a folder with one
 * good picture and points a shared settings store at that host. A test then adds files, changes
 * the settings or swaps the host's reply, and posts an address. The host counts its requests, so a
 * refusal shows twice: in the returned error and in a count that has not moved. Settings and reply
 * are read during a call, so they must be changed before the call they are meant for.
 */
#include "api/handler/image_handler.h"
#include "api/multipart/form_data.h"
#include "config/config.h"
#include "config/config_store.h"
#include "testsupport/http_server.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace reelvane;
using testutil::HttpReply;
using testutil::HttpServer;

namespace fs = std::filesystem;

namespace {

// The length is passed because the ninth byte is NUL, where a plain C string would end after 8
// bytes. The line ends and dashes look like multipart delimiters, so the picture comes back whole
// only if the body is split at its real boundary.
const std::string kImage("\x89PNG\r\n\x1a\n\0--x\r\n", 14);

// Going through the JSON serializer escapes backslashes and NUL bytes, so odd addresses reach the
// handler as written instead of spoiling the body.
std::string rehostBody(const std::string& localUrl) {
    return boost::json::serialize(boost::json::object{{"localUrl", localUrl}});
}

// An image folder holding "cat.png", a secret file beside the folder, and an image host that
// answers with `reply`.
class ImageRehost : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the host exists and url() can name its
    // real port.
    ImageRehost() {
        fs::create_directory(imageDir);
        testutil::writeFile(imageDir / "cat.png", kImage);
        testutil::writeFile(dir / "secret.png", "not an upload");
        setHosting(true, host.url("/upload"));
    }

    // Replaces the whole hosting entry in the store that rehost() hands to its handler, so the
    // next call sees the new values.
    void setHosting(bool enabled, const std::string& url) {
        (void)settings->update([&](config::Config& c) {
            c.ImageHosting = config::ImageHostingConfig{enabled, url};
            return Status{};
        });
    }

    // Builds a new handler for each call over the same folder and store. No router runs here, so
    // the path and the key are filled in by hand.
    api::Response rehost(std::string body) {
        api::Request r;
        r.method = "POST";
        r.target = r.path = "/api/images/rehost";
        r.headers.emplace_back("Content-Type", "application/json");
        r.body = std::move(body);
        r.apiKey = "key-1";
        return api::handler::NewImageHandler(imageDir, settings)->Rehost(r);
    }

    testutil::TempDir dir;
    fs::path imageDir = dir / "images";
    std::shared_ptr<config::ConfigStore> settings =
        std::make_shared<config::ConfigStore>(config::DefaultConfig());
    // Declared before the host, whose callback reads it on each request. Members are destroyed in
    // reverse order, so the host is gone before its reply is.
    HttpReply reply = HttpReply::json(200, R"({"url":"https://img.example/cat.png"})");
    HttpServer host{[this](const testutil::HttpRequest&) { return reply; }};
};

} // namespace

TEST_F(ImageRehost, SendsTheStoredImageForEveryFormOfTheLocalAddress) {
    const std::string port = std::to_string(host.port());
    // The port in the third address is the image host's own and the second uses 8080: an address
    // counts as local by host name and path, not by one fixed port.
    const std::vector<std::string> addresses = {"/images/cat.png",
                                                "http://127.0.0.1:8080/images/cat.png",
                                                "http://localhost:" + port + "/images/cat.png"};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        const auto before = host.requestCount();
        auto r = rehost(rehostBody(address));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, R"({"success":true,"url":"https://img.example/cat.png"})");
        // Stops the test on a mismatch, because back() below needs a recorded request.
        ASSERT_EQ(host.requestCount(), before + 1);
        const auto sent = host.requests().back();
        EXPECT_EQ(sent.target, "/upload");
        auto parts = api::multipart::parseRequest(sent.header("Content-Type"), sent.body);
        ASSERT_TRUE(parts) << parts.error().text;
        ASSERT_EQ(parts->size(), 1u);
        EXPECT_EQ((*parts)[0].name, "file");
        EXPECT_EQ((*parts)[0].fileName, "cat.png");
        EXPECT_EQ((*parts)[0].contentType, "application/octet-stream");
        EXPECT_EQ((*parts)[0].data, kImage);
    }
}

TEST_F(ImageRehost, AnythingButABareStoredNameIsRefusedUnsent) {
    const std::string kNotLocal = "localUrl 必须是本地图片地址 /images/<文件名>";
    const std::string kBadName = "图片文件名无效: 只能是图片文件夹中的文件名";
    const std::string kBadBody = "请求体必须是包含 localUrl 的 JSON 对象";
    struct Case {
        std::string body;
        std::string error;
    };
    // The NUL case is 20 bytes long: 15 for /images/cat.png, the NUL, and 4 for .png. Cut at the
    // NUL it would name the stored picture. A full address without a port is refused as not local,
    // even for 127.0.0.1.
    const std::vector<Case> cases = {
        {rehostBody("/images/../secret.png"), kBadName},
        {rehostBody("/images/.."), kBadName},
        {rehostBody("/images/."), kBadName},
        {rehostBody("/images/"), kBadName},
        {rehostBody("/images/sub/cat.png"), kBadName},
        {rehostBody("/images/..\\secret.png"), kBadName},
        {rehostBody(std::string("/images/cat.png\0.png", 20)), kBadName},
        {rehostBody("http://127.0.0.1:8080/images/../secret.png"), kBadName},
        {rehostBody(""), kNotLocal},
        {rehostBody("cat.png"), kNotLocal},
        {rehostBody("images/cat.png"), kNotLocal},
        {rehostBody("/videos/cat.png"), kNotLocal},
        {rehostBody("https://img.example/images/cat.png"), kNotLocal},
        {rehostBody("http://127.0.0.1/images/cat.png"), kNotLocal},
        {rehostBody("http://localhost:port/images/cat.png"), kNotLocal},
        {rehostBody("http://127.0.0.1.evil:80/images/cat.png"), kNotLocal},
        {rehostBody("file:///images/cat.png"), kNotLocal},
        {"", kBadBody},
        {"not json", kBadBody},
        {R"(["/images/cat.png"])", kBadBody},
        {R"({"localUrl":5})", kBadBody},
        {R"({"url":"/images/cat.png"})", kBadBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = rehost(c.body);
        EXPECT_EQ(r.status, 400);
        // Comparing parsed values keeps the check independent of the order in which members are
        // written.
        EXPECT_EQ(boost::json::parse(r.body),
                  (boost::json::object{{"success", false}, {"error", c.error}}));
    }
    EXPECT_EQ(host.requestCount(), 0u);
}

TEST_F(ImageRehost, MissingOrUnfitFilesAreNotSent) {
    const std::string kBadType = "不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP";
    // A directory with an image's extension gets the same 404 as a name that does not exist.
    fs::create_directory(imageDir / "folder.png");
    testutil::writeFile(imageDir / "notes.txt", "text");
    testutil::writeFile(imageDir / "notes.png", "text named like an image");
    // Links out of the folder name no image of it, whatever they point at.
    testutil::writeFile(dir / "photo.png", kImage);
    // The target holds no image data, yet the expected answer is 404 and not the 400 for a bad
    // type, so the reply reveals nothing about the content outside.
    fs::create_symlink(dir / "secret.png", imageDir / "secret.png");
    // Here the target is a valid picture, so its place outside the folder is the one reason left
    // to refuse it.
    fs::create_symlink(dir / "photo.png", imageDir / "photo.png");
    // A relative link is resolved from the folder that holds it, so this one also leads to
    // photo.png beside the folder.
    fs::create_symlink("../photo.png", imageDir / "relative.png");
    // Points inside the folder, but at a file that does not exist.
    fs::create_symlink(imageDir / "gone.png", imageDir / "dangling.png");
    struct Case {
        std::string name;
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"gone.png", 404, "图片不存在: gone.png"},
        {"folder.png", 404, "图片不存在: folder.png"},
        {"secret.png", 404, "图片不存在: secret.png"},
        {"photo.png", 404, "图片不存在: photo.png"},
        {"relative.png", 404, "图片不存在: relative.png"},
        {"dangling.png", 404, "图片不存在: dangling.png"},
        {"notes.txt", 400, kBadType},
        {"notes.png", 400, kBadType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rehost(rehostBody("/images/" + c.name));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(boost::json::parse(r.body),
                  (boost::json::object{{"success", false}, {"error", c.error}}));
    }
    EXPECT_EQ(host.requestCount(), 0u);
}

TEST_F(ImageRehost, ImagesAreKnownByTheirContentAndLinksInsideTheFolderAreFollowed) {
    const std::vector<std::pair<std::string, std::string>> images = {
        {"a.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)},
        {"b.gif", "GIF89a\x01\0\x01\0"},
        {"c.webp", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16)},
        // Named as another accepted type: still an image.
        {"d.png", "GIF87a\x01\0\x01\0"},
    };
    for (const auto& [name, bytes] : images)
        testutil::writeFile(imageDir / name, bytes);
    // Resolves to cat.png in the same folder, which the fixture wrote, so the link never leaves
    // the folder.
    fs::create_symlink("cat.png", imageDir / "alias.png");
    for (const std::string name : {"a.jpg", "b.gif", "c.webp", "d.png", "alias.png"}) {
        SCOPED_TRACE(name);
        auto r = rehost(rehostBody("/images/" + name));
        EXPECT_EQ(r.body, R"({"success":true,"url":"https://img.example/cat.png"})");
    }
    // One upload for each of the five names, the link included.
    EXPECT_EQ(host.requestCount(), 5u);
}

TEST_F(ImageRehost, HostFailuresAndDisabledHostingAnswerAnError) {
    const std::string kOff = "图床未启用，请先在设置中开启图床并填写图床地址";
    // Checks what these failures share: status 200, success false and no url member. The message
    // is returned for the caller to compare.
    auto errorOf = [&](const api::Response& r) {
        EXPECT_EQ(r.status, 200);
        const auto o = boost::json::parse(r.body).as_object();
        EXPECT_FALSE(o.at("success").as_bool());
        EXPECT_FALSE(o.contains("url"));
        return std::string(o.at("error").as_string());
    };

    reply = HttpReply::text(500, "boom");
    EXPECT_EQ(errorOf(rehost(rehostBody("/images/cat.png"))),
              "图床上传失败: 图床返回状态码: 500, 响应: boom");
    // A 200 from the host is not enough: an empty url counts as none, and the host's raw answer is
    // appended to the message.
    reply = HttpReply::json(200, R"({"url":""})");
    EXPECT_EQ(errorOf(rehost(rehostBody("/images/cat.png"))),
              R"(图床上传失败: 图床响应中没有 URL: {"url":""})");
    EXPECT_EQ(host.requestCount(), 2u) << "one attempt each";

    // Hosting is on but has no address, so the call fails before a request is made; the count at
    // the end is still 2.
    setHosting(true, "");
    EXPECT_EQ(errorOf(rehost(rehostBody("/images/cat.png"))), "图床上传失败: 图床地址未配置");

    setHosting(false, host.url("/upload"));
    EXPECT_EQ(errorOf(rehost(rehostBody("/images/cat.png"))), kOff);
    (void)settings->update([](config::Config& c) {
        // An absent hosting entry must give the same message as one that is switched off.
        c.ImageHosting.reset();
        return Status{};
    });
    EXPECT_EQ(errorOf(rehost(rehostBody("/images/cat.png"))), kOff);
    EXPECT_EQ(host.requestCount(), 2u);
}
