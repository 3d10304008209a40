// The local API of reelvane-server as the pages reach it: a copy in an empty folder, real HTTP
// and WebSocket, the mock gateway and image host behind it.

#include "program_fixture.h"

#include "config/paths.h"
#include "httputil/multipart.h"
#include "mock-gateway/fixtures.h"
#include "testsupport/loopback_socket.h"
#include "testsupport/media_bytes.h"
#include "testsupport/ws_client.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// The prompt returns in the name of the downloaded video, so the first test's expected file name
// must change along with it.
const std::string kSubmit =
    R"({"provider":"sora2m","model":"sora-2","prompt":"小猫跳舞","duration":10,"aspectRatio":"16:9"})";

// A parse error is recorded as a test failure with the status and body, and an empty object is
// returned so the test can go on. Valid JSON that is not an object also gives an empty object, but
// without a failure of its own; a later at() on it throws.
json::object objectOf(const apitest::Reply& r) {
    boost::system::error_code ec;
    auto v = json::parse(r.body, ec);
    EXPECT_FALSE(ec) << r.status << " " << r.body;
    return !ec && v.is_object() ? v.as_object() : json::object{};
}

// A missing key and a value that is not a string both give an empty string, so callers that need
// the field check that the result is not empty.
std::string textAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Percent-encodes a path segment for the static folders.
std::string encodeSegment(const std::string& s) {
    std::string out;
    // The bytes are taken as unsigned because isalnum() is undefined for negative values, which
    // UTF-8 bytes can be in a signed char. For example 小 is E5 B0 8F and becomes %E5%B0%8F. A
    // slash is encoded too, so this suits one segment and not a whole path.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += char(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

} // namespace

class ApiProcess : public ProgramFixture {};

TEST_F(ApiProcess, SubmitPollAndDownloadSeenThroughTheApiAndTheWebSocket) {
    startProgram();
    // The socket is opened before the task is submitted, so that no update is sent before someone
    // listens; the exact count of updates below depends on it.
    apitest::WsClient ws(port_);
    ASSERT_TRUE(ws.upgraded()) << ws.answer();

    const auto submitted = api("POST", "/api/tasks/submit", kSubmit);
    ASSERT_EQ(submitted.status, 200) << submitted.body;
    EXPECT_EQ(submitted.header("content-type"), "application/json; charset=utf-8");
    const auto result = objectOf(submitted);
    const std::string id = textAt(result, "taskId");
    const std::string externalId = textAt(result, "externalTaskId");
    ASSERT_FALSE(id.empty()) << submitted.body;
    ASSERT_FALSE(externalId.empty()) << submitted.body;
    // This read comes straight after the submission, before a poll has moved the task on.
    EXPECT_EQ(textAt(objectOf(api("GET", "/api/tasks/" + id)), "status"), "submitted");
    EXPECT_EQ(api("GET", "/api/tasks/" + id, {}, "key-2").status, 404) << "another key's task";

    // The pages learn of each step from the WebSocket, without asking.
    std::vector<json::object> updates;
    // The empty check must come first, since back() on an empty vector is undefined. The loop ends
    // when the download is reported complete; a step that never arrives fails the test after 40 s
    // instead of hanging it.
    while (updates.empty() || textAt(updates.back(), "downloadStatus") != "completed") {
        const auto frame = ws.receive(40s);
        ASSERT_TRUE(frame) << "updates so far: " << updates.size() << "\n" << logText();
        auto message = json::parse(*frame).as_object();
        EXPECT_EQ(textAt(message, "type"), "task_update");
        updates.push_back(message.at("data").as_object());
        EXPECT_EQ(textAt(updates.back(), "id"), id);
    }
    // One update reports the finished generation with its download still pending, the other the
    // finished download. The assert also guards the indexing below.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(textAt(updates[0], "status"), "completed");
    EXPECT_EQ(textAt(updates[0], "downloadStatus"), "pending");

    const auto task = objectOf(api("GET", "/api/tasks/" + id));
    EXPECT_EQ(textAt(task, "status"), "completed");
    EXPECT_EQ(textAt(task, "downloadStatus"), "completed");
    const std::string name = externalId + "_小猫跳舞.mp4";
    EXPECT_EQ(textAt(task, "localVideoPath"), (folder() / "data/videos" / name).string());

    const auto list = objectOf(api("GET", "/api/tasks?limit=25"));
    EXPECT_EQ(list.at("total").as_int64(), 1);
    const auto stats = objectOf(api("GET", "/api/stats"));
    EXPECT_EQ(stats.at("completed").as_int64(), 1);
    EXPECT_EQ(stats.at("downloaded").as_int64(), 1);

    // The downloaded video, whole and in part, from the videos folder.
    const auto video = call("GET", "/videos/" + encodeSegment(name));
    ASSERT_EQ(video.status, 200);
    EXPECT_EQ(video.header("content-type"), "video/mp4");
    EXPECT_TRUE(isStampedCopy(video.body, mockgateway::sampleVideo()));
    // Bytes 4 to 11 inclusive are eight bytes, hence substr(4, 8). The comparison uses the body
    // received above because the stored video is checked as a stamped copy of the sample, not as
    // equal to it.
    const auto part = call("GET", "/videos/" + encodeSegment(name), {"Range: bytes=4-11"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, video.body.substr(4, 8));

    EXPECT_EQ(api("DELETE", "/api/tasks/" + id).body, R"({"success":true,"message":"任务已删除"})");
    EXPECT_EQ(stopProgram(), 0);
}

TEST_F(ApiProcess, SettingsSavedThroughTheApiReachTheFileAndTheNextRead) {
    startProgram();
    const fs::path file = folder() / "config.yaml";
    const auto before = readFile(file);

    // Broken bodies change nothing.
    for (const std::string body : {"{", R"({"pollIntervalSec":"12"})", ""}) {
        SCOPED_TRACE(body);
        const auto r = call("POST", "/settings", {"Content-Type: application/json"}, body);
        // The three bodies are cut-off JSON, a number sent as text, and nothing at all.
        EXPECT_EQ(r.status, 400);
        EXPECT_FALSE(textAt(objectOf(r), "error").empty());
    }
    EXPECT_EQ(readFile(file), before);

    // The masked keys sent back as they were shown keep the stored keys.
    const auto shown = objectOf(call("GET", "/settings"));
    // The stored key is mock-m-key: its first four and last four characters stay visible, with
    // four stars between them.
    EXPECT_EQ(textAt(shown, "mKey"), "mock****-key");
    const auto saved =
        call("POST", "/settings", {"Content-Type: application/json"},
             json::serialize(json::object{
                 {"mKey", shown.at("mKey")}, {"zKey", "z-new-key"}, {"pollIntervalSec", 12}}));
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body, R"({"success":true,"message":"配置已保存"})");

    const auto after = readFile(file);
    // Had the masked text been taken as a new key, the file would now hold mock****-key. The z key
    // was sent in full, so it is replaced.
    EXPECT_NE(after.find("m_key: mock-m-key\n"), std::string::npos) << after;
    EXPECT_NE(after.find("z_key: z-new-key\n"), std::string::npos) << after;
    EXPECT_NE(after.find("poll_interval_sec: 12\n"), std::string::npos) << after;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file holds keys, so only its owner may read or write it. The mask removes the file type
    // bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(objectOf(call("GET", "/settings")).at("pollIntervalSec").as_int64(), 12);
    EXPECT_EQ(stopProgram(), 0);
}

TEST_F(ApiProcess, UploadedImageIsStoredServedAndPassedToTheHost) {
    startProgram();
    // The length is given because the data contains a NUL, where a plain C string would end after
    // 8 bytes; 22 also takes in the literal's closing NUL. The data begins with the PNG signature,
    // and the boundary-like text inside must not make the form parser split the image.
    const std::string image("\x89PNG\r\n\x1a\n\0--boundary\r\n", 22);
    auto form = httputil::buildMultipart({}, {{"file", "cat.png", "image/png", image}});
    ASSERT_TRUE(form);
    const auto r = call("POST", "/api/images/upload",
                        {"X-API-Key: key-1", "Content-Type: " + form->contentType}, form->body);
    ASSERT_EQ(r.status, 200) << r.body;
    const auto answer = objectOf(r);
    EXPECT_TRUE(answer.at("success").as_bool());
    const std::string name = textAt(answer, "filename");
    // Only the extension is checked, so the stored name need not be cat.png. The checks below use
    // the name from the answer to find the same bytes on disk and over HTTP.
    EXPECT_TRUE(name.ends_with(".png")) << name;
    EXPECT_EQ(textAt(answer, "localUrl"), "/images/" + name);
    EXPECT_EQ(readFile(folder() / "data/images" / name), image);
    EXPECT_EQ(call("GET", "/images/" + name).body, image);
    EXPECT_TRUE(textAt(answer, "remoteUrl").starts_with(mock_->baseUrl())) << r.body;
    EXPECT_EQ(mock_->requests(mockgateway::Channel::ImageHost).size(), 1u);

    // Not an image type: refused, nothing more stored.
    auto text = httputil::buildMultipart({}, {{"file", "a.txt", "text/plain", "hello"}});
    ASSERT_TRUE(text);
    const auto refused =
        call("POST", "/api/images/upload",
             {"X-API-Key: key-1", "Content-Type: " + text->contentType}, text->body);
    EXPECT_EQ(refused.status, 400);
    EXPECT_FALSE(objectOf(refused).at("success").as_bool());
    // The one entry is the image from the first upload; a default-constructed directory iterator
    // serves as the end.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder() / "data/images"), {}), 1);
    EXPECT_EQ(stopProgram(), 0);
}

TEST_F(ApiProcess, ForeignSitesAndNamesAreRefusedOwnPagesServed) {
    // This origin has another port than the program, so it is foreign unless the setting allows
    // it.
    startProgram([](config::Config& c) { c.AllowedOrigins = {"http://localhost:5173"}; });
    const std::string p = std::to_string(port_);
    struct Case {
        std::string name, method, target;
        std::vector<std::string> headers;
        long status;
        std::string allowOrigin;
    };
    // The foreign site row sends a key, so its 403 comes from the origin and not from a missing
    // key. The rebound row has no Origin: under DNS rebinding a page's own host name resolves to
    // this machine, the browser treats the request as same-origin, and the Host header is what
    // gives it away.
    const std::vector<Case> cases = {
        {"own page",
         "GET",
         "/settings",
         {"Origin: http://localhost:" + p},
         200,
         "http://localhost:" + p},
        {"configured origin",
         "GET",
         "/api/stats",
         {"Origin: http://localhost:5173", "X-API-Key: k"},
         200,
         "http://localhost:5173"},
        {"foreign site",
         "GET",
         "/api/tasks",
         {"Origin: http://evil.example", "X-API-Key: k"},
         403,
         ""},
        {"foreign preflight",
         "OPTIONS",
         "/api/tasks/submit",
         {"Origin: http://evil.example", "Access-Control-Request-Method: POST"},
         403,
         ""},
        {"foreign websocket", "GET", "/ws", {"Origin: http://evil.example"}, 403, ""},
        {"rebound name", "GET", "/settings", {"Host: evil.example:" + p}, 403, ""},
        {"no key", "GET", "/api/tasks", {}, 401, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = call(c.method, c.target, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body;
        // The allowed origin is echoed exactly, and refused requests get no such header value, so
        // a browser keeps the answer from the foreign page.
        EXPECT_EQ(r.header("access-control-allow-origin"), c.allowOrigin);
    }
    EXPECT_EQ(call("GET", "/api/tasks").body, R"({"success":false,"error":"需要 API Key"})");

    // The table row for /ws is a GET with just an Origin header; this one attempts the WebSocket
    // handshake itself.
    apitest::WsClient foreign(port_, "/ws", {"Origin: http://evil.example"});
    EXPECT_FALSE(foreign.upgraded());
    EXPECT_EQ(stopProgram(), 0);
}

TEST_F(ApiProcess, StaticFoldersNeverLeadOutside) {
    startProgram();
    // The videos folder lies two levels below config.yaml, so the targets with two dot-dot steps
    // are the ones that would name it.
    writeFile(folder() / "data/videos/clip.mp4", "video bytes");
    for (const std::string target :
         {"/videos/../config.yaml", "/videos/%2e%2e/config.yaml", "/videos/..%2fconfig.yaml",
          "/videos/..%5c..%5cconfig.yaml", "/images/%2e%2e%2f%2e%2e%2fconfig.yaml",
          "/videos/%2fetc%2fpasswd", "/videos/", "/videos/missing.mp4"}) {
        SCOPED_TRACE(target);
        const auto r = call("GET", target);
        EXPECT_TRUE(r.status == 404 || r.status == 400) << r.status;
        // m_key is a field name in config.yaml, so finding it in a body would mean the settings
        // had leaked.
        EXPECT_EQ(r.body.find("m_key"), std::string::npos);
    }
    // A plain request succeeds, which shows that the refusals above do not come from a folder that
    // is not served at all. The file has 11 bytes, so a range starting at 50 gives 416.
    EXPECT_EQ(call("GET", "/videos/clip.mp4").body, "video bytes");
    EXPECT_EQ(call("GET", "/videos/clip.mp4", {"Range: bytes=50-"}).status, 416);
    EXPECT_EQ(stopProgram(), 0);
}

TEST_F(ApiProcess, APortInUseIsLoggedAndTheProgramRunsOn) {
    // Someone else listens on the port the settings name.
    std::uint16_t taken = 0;
    // The call fills in the port number. The socket stays open until the end of the test, because
    // closing it earlier would free the port for the program.
    const int holder = listenLoopback(taken);
    ASSERT_GE(holder, 0);

    const auto exe = installCopy(REELVANE_SERVER_BINARY, folder());
    // The program is set up by hand here so that the settings naming the taken port are on disk
    // before the child process starts.
    config::setExeDir(folder().string());
    auto cfg = config::DefaultConfig();
    cfg.ServerPort = taken;
    ASSERT_TRUE(cfg.Save());
    proc_ = std::make_unique<ChildProcess>(exe, folder());
    ASSERT_TRUE(waitFor([&] { return logText().find("HTTP 服务错误") != std::string::npos; }, 20s))
        << logText();
    const auto log = logText();
    // The log is read after the error has appeared, so a start message from an earlier success
    // would be in it.
    EXPECT_EQ(log.find("HTTP 服务已启动"), std::string::npos) << log;
    EXPECT_FALSE(proc_->wait(500ms)) << "the program goes on without its API";
    EXPECT_EQ(stopProgram(), 0);
    ::close(holder);
}

TEST_F(ApiProcess, StopDuringALongSubmissionEndsWithinTheLimit) {
    startProgram();
    // The delay is far longer than the limits below, so the submission cannot finish by itself
    // during the stop.
    mock_->setFailures(mockgateway::Channel::M, {.delay = 60s});
    auto pending =
        std::async(std::launch::async, [&] { return api("POST", "/api/tasks/submit", kSubmit); });
    // The stop must wait until the gateway has received the request; otherwise there might be no
    // submission in progress and the time measured would prove nothing.
    ASSERT_TRUE(waitFor([&] { return !mock_->requests(mockgateway::Channel::M).empty(); }, 10s));

    const auto t0 = std::chrono::steady_clock::now();
    // Stopping is allowed 15 s, more than the 8 s checked below, so a slow stop is still measured.
    // The 8 s leave 3 s beyond the server's own 5 s wait for the rest of the shutdown.
    EXPECT_EQ(stopProgram(15s), 0);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, 8s) << "the server waits at most 5 s for requests in progress";
    const auto answer = pending.get();
    // Cut off (no answer) or, should the handler still answer, never a success.
    EXPECT_EQ(answer.body.find(R"("success":true)"), std::string::npos) << answer.body;
    const auto log = logText();
    // This entry shows that the shutdown went on past the cut-off request and stopped the queue as
    // well.
    EXPECT_NE(log.find("msg=内存队列已停止"), std::string::npos) << log;
}
