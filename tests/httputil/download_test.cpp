/*
 * Exercises Client::DownloadFile against a local HTTP server, writing into temporary directories
 * that are listed afterwards to show what was left on disk. A handler shapes its reply by request
 * path: whole, chunked, cut short, stalled or slowed. The tests then compare the returned byte
 * count or error with the file's bytes and the directory's contents. Together they pin down that
 * the target path holds either its former content or one complete body, and that no helper file
 * outlives a call.
 */
#include "httputil/client.h"

#include "testsupport/http_server.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>
#include <thread>

using namespace reelvane;
using namespace reelvane::httputil;
using namespace std::chrono_literals;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// Names come back sorted because directory_iterator gives no fixed order. Comparing the whole list
// also catches leftover temporary files, whatever they are called.
std::vector<std::string> listDir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Piece i of a large body: distinct bytes so that a lost or repeated piece shows.
std::string piece(int i) {
    // The letter repeats every 26 pieces, so the index written over the start tells them apart:
    // pieces 0 and 26 are both filled with 'a' but begin with "0" and "26".
    std::string p(64 * 1024, char('a' + i % 26));
    p.replace(0, std::to_string(i).size(), std::to_string(i));
    return p;
}

constexpr int pieces = 64; // 4 MiB

} // namespace

TEST(HttpDownload, StreamsTheBodyIntoTheFile) {
    TempDir dir;
    // The served file lives in its own directory, so listing the download directory shows only
    // what the client made. The server is declared after both and is destroyed first, while the
    // path its handler refers to still exists.
    TempDir source;
    HttpServer server([&](const HttpRequest& r) {
        HttpReply reply;
        if (r.target == "/file") {
            reply.bodyFile = source / "served.mp4";
            return reply;
        }
        // Each request gets its own counter, so every download starts at piece 0. It is shared
        // rather than held by value so that copies of the generator advance the same count; an
        // empty string ends the body.
        auto next = std::make_shared<int>(0);
        reply.bodyGenerator = [next] { return *next < pieces ? piece((*next)++) : std::string(); };
        if (r.target == "/sized")
            reply.contentLength = std::uint64_t(pieces) * 64 * 1024;
        return reply;
    });
    std::string want;
    for (int i = 0; i < pieces; ++i)
        want += piece(i);
    writeFile(source / "served.mp4", want);

    // The long timeout keeps a slow machine from failing the test through the clock.
    const auto client = NewClient({WithTimeout(300s)});
    for (const char* path : {"/sized", "/chunked", "/file"}) {
        // The same target is used for all three paths, so the second and third downloads also
        // replace an existing file.
        const auto file = dir / "video.mp4";
        const auto n = client.DownloadFile({}, server.url(path), {}, file);
        ASSERT_TRUE(n) << n.error().text;
        EXPECT_EQ(*n, std::int64_t(want.size()));
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print two 4 MiB strings.
        EXPECT_TRUE(readFile(file) == want) << path;
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"video.mp4"});
    }
}

TEST(HttpDownload, SendsTheHeadersFollowsRedirectsAndOverwrites) {
    TempDir dir;
    HttpServer server([](const HttpRequest& r) {
        if (r.target == "/media/v.mp4")
            return HttpReply::redirect(302, "/cdn/v.mp4");
        // The body echoes the Authorization header as seen after the redirect, which proves that
        // the caller's header went along to the second request on the same host.
        return HttpReply::text(200, "fresh " + r.header("Authorization"), "video/mp4");
    });
    const auto file = dir / "v.mp4";
    // The old content has 24 bytes and the new one 14, so writing over it without dropping the
    // rest would leave a visible tail.
    writeFile(file, "an older and longer file");
    const auto n = NewClient().DownloadFile({}, server.url("/media/v.mp4"),
                                            {{"authorization", "Bearer m"}}, file);
    ASSERT_TRUE(n) << n.error().text;
    EXPECT_EQ(readFile(file), "fresh Bearer m");
    EXPECT_EQ(server.requests().back().target, "/cdn/v.mp4");
}

TEST(HttpDownload, NewFilesGetTheUsualModeAndAnEmptyBodyGivesAnEmptyFile) {
    TempDir dir;
    HttpServer server([](const HttpRequest&) { return HttpReply::text(200, ""); });
    // The umask belongs to the whole process. It is fixed here so that the expected mode doesn't
    // depend on the environment, and put back before the first assertion, since a failing ASSERT
    // returns from the test.
    const auto old = ::umask(022);
    const auto n = NewClient().DownloadFile({}, server.url("/e"), {}, dir / "empty.jpg");
    ::umask(old);
    ASSERT_TRUE(n) << n.error().text;
    EXPECT_EQ(*n, 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "empty.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // 0666 with the bits of 022 cleared is 0644. A private temporary file with mode 0600, renamed
    // into place unchanged, would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(HttpDownload, AnyStatusBut200FailsAndLeavesTheFileAlone) {
    TempDir dir;
    HttpServer server([](const HttpRequest& r) {
        const int status = std::stoi(r.target.substr(1));
        // The body is large, yet the expected error is only "HTTP 404" or the like: a download
        // doesn't quote the answer's body as Get does.
        return HttpReply::text(status, std::string(100000, 'e'));
    });
    const auto file = dir / "v.mp4";
    writeFile(file, "kept");
    // Retries are switched on with a long pause, so the request count at the end shows that
    // DownloadFile ignores these settings.
    const auto client = NewClient({WithMaxRetries(3), WithRetryDelay(10s)});
    // 206 and 201 are in the list because success codes other than 200 must also be refused; a 206
    // would be just a part of the file.
    for (int status : {206, 201, 403, 404, 500, 503}) {
        const auto r = client.DownloadFile({}, server.url("/" + std::to_string(status)), {}, file);
        ASSERT_FALSE(r) << status;
        EXPECT_EQ(r.error().text, "HTTP " + std::to_string(status));
        EXPECT_EQ(readFile(file), "kept");
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"v.mp4"});
    }
    EXPECT_EQ(server.requestCount(), 6u) << "downloads are never retried";
}

TEST(HttpDownload, FailuresLeaveNoPartialFile) {
    TempDir dir;
    HttpServer server([](const HttpRequest& r) {
        // Both failures come after 300000 of 1048576 bytes, when a partial file may already exist.
        // "/cut" closes the connection, while "/stall" keeps it open until the 500 ms timeout ends
        // the call.
        HttpReply reply = HttpReply::text(200, std::string(1 << 20, 'v'));
        if (r.target == "/cut")
            reply.closeAfterBytes = 300000;
        if (r.target == "/stall")
            reply.stallAfterBytes = 300000;
        return reply;
    });
    const auto client = NewClient({WithTimeout(500ms)});
    for (const char* path : {"/cut", "/stall"}) {
        const auto r = client.DownloadFile({}, server.url(path), {}, dir / "v.mp4");
        ASSERT_FALSE(r) << path;
        EXPECT_TRUE(r.error().text.starts_with("GET " + server.url(path) + ": ")) << r.error().text;
        EXPECT_TRUE(listDir(dir.path()).empty()) << path;
    }
    // The parent directory "no" doesn't exist and isn't created, so the call fails on the local
    // file although the server would answer "/ok" in full.
    const auto missing = client.DownloadFile({}, server.url("/ok"), {}, dir / "no" / "v.mp4");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text.starts_with("创建文件失败: ")) << missing.error().text;
}

TEST(HttpDownload, AStopEndsTheTransferAtOnceAndRemovesThePartialFile) {
    TempDir dir;
    HttpServer server([](const HttpRequest&) {
        HttpReply reply = HttpReply::text(200, std::string(4 << 20, 'v'));
        // The server sends 1 of 4 MiB and then goes quiet. With a 300 s timeout, only the stop can
        // end the call within the limits below.
        reply.stallAfterBytes = 1 << 20;
        return reply;
    });
    const auto client = NewClient({WithTimeout(300s)});
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] {
        return client.DownloadFile(stop.get_token(), server.url("/v"), {}, dir / "v.mp4");
    });
    // Wait until part of the body is on disk.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool partial = false;
    while (!partial && std::chrono::steady_clock::now() < deadline) {
        // Looks at every file in the directory, because the partial data need not be under the
        // final name.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            partial = partial || e.file_size() > 0;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(partial);
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    // The generous wait only keeps a hung call from blocking here; the real limit is the 500 ms
    // checked next.
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 500ms);
    const auto r = call.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Error::Kind::Cancelled);
    EXPECT_TRUE(listDir(dir.path()).empty());
}

TEST(HttpDownload, TwoTransfersToOnePathNeverMixTheirBytes) {
    TempDir dir;
    HttpServer server([](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(200, std::string(2 << 20, r.target == "/a" ? 'a' : 'b'));
        // 2 MiB in 16 KiB pieces makes 128 pieces, and the 1 ms delay between them stretches each
        // transfer so that the two overlap.
        reply.pieceBytes = 16 * 1024;
        reply.pieceDelay = 1ms;
        return reply;
    });
    const auto client = NewClient();
    const auto file = dir / "v.mp4";
    auto a = std::async(std::launch::async,
                        [&] { return client.DownloadFile({}, server.url("/a"), {}, file); });
    auto b = std::async(std::launch::async,
                        [&] { return client.DownloadFile({}, server.url("/b"), {}, file); });
    ASSERT_TRUE(a.get());
    ASSERT_TRUE(b.get());
    const auto content = readFile(file);
    ASSERT_EQ(content.size(), std::size_t(2 << 20));
    // Either transfer may finish last, so the test accepts all 'a' or all 'b' by comparing every
    // byte with the first.
    EXPECT_TRUE(content == std::string(content.size(), content[0])) << "one whole body, not a mix";
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"v.mp4"});
}
