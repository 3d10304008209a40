/*
 * Drives the static file routes of a running server over HTTP and checks status, headers and bytes
 * for whole files, byte ranges, conditional requests and paths that try to leave the served
 * folders. The fixture lays out a folder tree and then starts the server; its tests go through
 * call(), or through a raw connection where the framing of the answer matters. Two tests change
 * the folder while the server runs, so they rely on it seeing the file as it is at request time.
 * The plain tests at the end call the content type and date helpers directly, with no server.
 */
#include "server_fixture.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace reelvane::apitest {
namespace {

namespace fs = std::filesystem;

class StaticFilesTest : public ServerFixture {
protected:
    // The base set-up runs before dir_ is used, and startServer() comes last so that the tree is
    // complete before the first request.
    void SetUp() override {
        ServerFixture::SetUp();
        testutil::writeFile(*dir_ / "videos/clip.mp4", "0123456789");
        fs::create_directories(*dir_ / "videos/sub");
        testutil::writeFile(*dir_ / "videos/sub/deep.webm", "deep");
        testutil::writeFile(*dir_ / "images/pic.png", "png-bytes");
        testutil::writeFile(*dir_ / "thumbnails/clip.jpg", "jpg-bytes");
        // A relative link target is resolved from the folder holding the link, so this one means
        // secret.txt directly under dir_. The link may be created before its target exists.
        fs::create_symlink("../secret.txt", *dir_ / "thumbnails/leak.jpg");
        testutil::writeFile(*dir_ / "secret.txt", "secret");
        fs::create_symlink("../secret.txt", *dir_ / "videos/leak.mp4");
        fs::create_symlink("clip.mp4", *dir_ / "videos/alias.mp4");
        // This link leads to dir_ itself, so videos/up/secret.txt reaches the secret with no
        // dot-dot in the request. Checking the request text alone would not catch it.
        fs::create_directory_symlink("..", *dir_ / "videos/up");
        startServer();
    }
};

TEST_F(StaticFilesTest, ServesFilesWithTheirTypeAndDate) {
    const Reply r = call("GET", "/videos/clip.mp4");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "0123456789");
    EXPECT_EQ(r.header("content-type"), "video/mp4");
    EXPECT_EQ(r.header("content-length"), "10");
    EXPECT_EQ(r.header("accept-ranges"), "bytes");
    EXPECT_TRUE(api::parseHttpDate(r.header("last-modified")));

    const Reply img = call("GET", "/images/pic.png");
    EXPECT_EQ(img.status, 200);
    EXPECT_EQ(img.body, "png-bytes");
    EXPECT_EQ(img.header("content-type"), "image/png");

    // The downloaded thumbnails, so a list outlives the gateway's expiring links.
    const Reply thumb = call("GET", "/thumbnails/clip.jpg");
    EXPECT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.body, "jpg-bytes");
    EXPECT_EQ(thumb.header("content-type"), "image/jpeg");
    // The secret exists at the end of both paths, so these 404s are refusals and not missing
    // files.
    EXPECT_EQ(call("GET", "/thumbnails/leak.jpg").status, 404);
    EXPECT_EQ(call("GET", "/thumbnails/../secret.txt").status, 404);

    const Reply deep = call("GET", "/videos/sub/deep.webm");
    EXPECT_EQ(deep.body, "deep");
    EXPECT_EQ(deep.header("content-type"), "video/webm");
}

TEST_F(StaticFilesTest, HeadSendsTheHeadersOnly) {
    RawConnection c(port());
    // Both requests go out in one write on one connection, so stray body bytes after the first
    // head would be read as the start of the second answer.
    ASSERT_TRUE(c.send("HEAD /videos/clip.mp4 HTTP/1.1\r\nHost: localhost\r\n\r\n"
                       "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    const std::string head = c.readHead();
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_NE(head.find("Content-Length: 10\r\n"), std::string::npos);
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
    // The next answer on the connection starts right after the head: no body was sent.
    EXPECT_EQ(statusOf(c.readAnswer()), 200);
}

TEST_F(StaticFilesTest, ByteRanges) {
    struct Case {
        std::string range;
        long status;
        std::string body;
        std::string contentRange;
    };
    // The file has 10 bytes, at offsets 0 to 9, and range ends are inclusive. A suffix of 3 starts
    // at 10 - 3 = 7, an end of 100 is cut to 9, and a suffix of 100 starts at 0. A start of 10
    // lies past the last byte and a suffix of 0 selects nothing, so both give 416 with just the
    // size.
    const std::vector<Case> cases = {
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
        {"bytes=5-", 206, "56789", "bytes 5-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=-100", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=-0", 416, "", "bytes */10"},
        // Lists, other units and nonsense serve the whole file.
        {"bytes=0-1,4-5", 200, "0123456789", ""},
        {"items=0-3", 200, "0123456789", ""},
        {"bytes=3-1", 200, "0123456789", ""},
        {"bytes=a-b", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const Reply r = call("GET", "/videos/clip.mp4", {"Range: " + c.range});
        EXPECT_EQ(r.status, c.status);
        // The empty body in the 416 rows is a filler; the error answer may carry text.
        if (c.status != 416) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(r.header("content-range"), c.contentRange);
    }
}

TEST_F(StaticFilesTest, ConditionalRequests) {
    // The header holds whole seconds while a file time can hold a fraction, so getting 304 for the
    // server's own date needs a comparison in whole seconds.
    const std::string modified = call("GET", "/videos/clip.mp4").header("last-modified");
    const Reply same = call("GET", "/videos/clip.mp4", {"If-Modified-Since: " + modified});
    EXPECT_EQ(same.status, 304);
    EXPECT_EQ(same.body, "");
    EXPECT_EQ(same.header("last-modified"), modified);

    const Reply older =
        call("GET", "/videos/clip.mp4", {"If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT"});
    EXPECT_EQ(older.status, 200);
    EXPECT_EQ(older.body, "0123456789");

    const Reply garbage = call("GET", "/videos/clip.mp4", {"If-Modified-Since: yesterday"});
    EXPECT_EQ(garbage.status, 200);

    // Beyond what the clock can hold: clamped, not overflowed.
    const Reply future =
        call("GET", "/videos/clip.mp4", {"If-Modified-Since: Fri, 31 Dec 9999 23:59:59 GMT"});
    // A date wrapped into the past would give 200 here, and year 1 wrapped into the future would
    // give 304 below.
    EXPECT_EQ(future.status, 304);
    const Reply ancient =
        call("GET", "/videos/clip.mp4", {"If-Modified-Since: Mon, 01 Jan 0001 00:00:00 GMT"});
    EXPECT_EQ(ancient.status, 200);

    // A range applies only while the file is the version the client has.
    const Reply current =
        call("GET", "/videos/clip.mp4", {"Range: bytes=0-1", "If-Range: " + modified});
    EXPECT_EQ(current.status, 206);
    const Reply stale = call("GET", "/videos/clip.mp4",
                             {"Range: bytes=0-1", "If-Range: Sun, 06 Nov 1994 08:49:37 GMT"});
    // With a stale date the range is dropped and the whole file sent, so a client never joins
    // pieces of two versions.
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.body, "0123456789");
}

TEST_F(StaticFilesTest, NothingOutsideTheFolderAndNoFolders) {
    // %2e is a dot, %2f a slash and %5c a backslash, so some rows turn into dot-dot paths only
    // after decoding. Dot-dot is refused even where it would end at a served file, as in the
    // /images/../videos row.
    const std::vector<std::pair<std::string, long>> cases = {
        {"/videos/../secret.txt", 404},
        {"/videos/sub/../../secret.txt", 404},
        {"/videos/%2e%2e/secret.txt", 404},
        {"/videos/..%2fsecret.txt", 404},
        {"/videos/..%2Fsecret.txt", 404},
        {"/videos/..%5csecret.txt", 404},
        {"/videos/sub%2fdeep.webm", 404}, // an encoded separator is refused even inside
        {"/videos/leak.mp4", 404},        // a link leading out
        {"/videos/up/secret.txt", 404},   // a folder link leading out
        {"/videos//etc/passwd", 404},
        {"/videos/", 404},
        {"/videos/sub", 404},
        {"/videos/sub/", 404},
        {"/videos/missing.mp4", 404},
        {"/images/../videos/clip.mp4", 404},
        {"/videos/%00", 400},
        {"/videos/alias.mp4", 200}, // a link that stays inside is fine
    };
    for (const auto& [target, status] : cases) {
        SCOPED_TRACE(target);
        const Reply r = call("GET", target);
        EXPECT_EQ(r.status, status);
        // Several targets contain this word themselves, so an error body must not repeat the path
        // either.
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
}

TEST_F(StaticFilesTest, LargeFileArrivesWhole) {
    // The size is 7 bytes past a multiple of 1 MiB, so the last block is a partial one. The
    // 26-letter cycle does not line up with power-of-two blocks, so a block put one place off
    // changes the text.
    std::string big(24 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    testutil::writeFile(*dir_ / "videos/big.mp4", big);
    const Reply r = call("GET", "/videos/big.mp4");
    EXPECT_EQ(r.status, 200);
    // Comparing inside EXPECT_TRUE prints the size on failure instead of two strings of 24 MiB.
    EXPECT_TRUE(r.body == big) << r.body.size();
    const Reply tail = call("GET", "/videos/big.mp4", {"Range: bytes=-5"});
    EXPECT_EQ(tail.body, big.substr(big.size() - 5));
}

TEST(StaticFileRules, ContentTypes) {
    EXPECT_EQ(api::contentTypeFor("a.MP4"), "video/mp4");
    EXPECT_EQ(api::contentTypeFor("a.jpeg"), "image/jpeg");
    EXPECT_EQ(api::contentTypeFor("a.webp"), "image/webp");
    EXPECT_EQ(api::contentTypeFor("noext"), "application/octet-stream");
    EXPECT_EQ(api::contentTypeFor("a.exe"), "application/octet-stream");
}

TEST(StaticFileRules, HttpDatesRoundTrip) {
    const auto t = api::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(t);
    EXPECT_EQ(api::formatHttpDate(*t), "Sun, 06 Nov 1994 08:49:37 GMT");
    // 31 Feb fits the pattern, so refusing it takes a calendar check. The next line is the older
    // RFC 850 form, which is refused too.
    EXPECT_FALSE(api::parseHttpDate("Sun, 31 Feb 1994 08:49:37 GMT"));
    EXPECT_FALSE(api::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"));

    const auto far = api::parseHttpDate("Fri, 31 Dec 9999 23:59:59 GMT");
    ASSERT_TRUE(far);
    // Signed 64-bit nanoseconds since 1970 run out late on 11 Apr 2262. A value clamped to that
    // limit is still greater than midnight of that day, while a wrapped one would be smaller.
    EXPECT_GT(*far, *api::parseHttpDate("Fri, 11 Apr 2262 00:00:00 GMT"));
    EXPECT_FALSE(api::formatHttpDate(*far).empty());
}

// A file dated beyond the clock's range still gets a date and answers conditional requests.
TEST_F(StaticFilesTest, FileFromTheFarFuture) {
    const auto file = *dir_ / "videos" / "clip.mp4";
    // The first entry is the access time, left as it is; the second sets the modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {253402300799, 0}}; // 9999-12-31 23:59:59
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const Reply r = call("GET", "/videos/clip.mp4");
    EXPECT_EQ(r.status, 200);
    const std::string modified = r.header("last-modified");
    ASSERT_FALSE(modified.empty());
    // The server must answer 304 both to the date it reported and to the file's true date, even if
    // the reported one was clamped.
    EXPECT_EQ(call("GET", "/videos/clip.mp4", {"If-Modified-Since: " + modified}).status, 304);
    EXPECT_EQ(call("GET", "/videos/clip.mp4", {"If-Modified-Since: Fri, 31 Dec 9999 23:59:59 GMT"})
                  .status,
              304);
}

} // namespace
} // namespace reelvane::apitest
