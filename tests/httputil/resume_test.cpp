/*
 * Tests downloads that are spread over several fetchPartial calls. A call that breaks off leaves
 * its bytes at the target path and notes about the source at partialMetaPath; the next call turns
 * the two into a Range request with If-Range, or starts again from the first byte. Some tests
 * create that state by having MediaHost cut an answer short, others write both files by hand.
 * Afterwards they compare the file with the source and read the headers the server received,
 * because a correct file alone does not show whether it was resumed. The clients have retries
 * turned off, so a second request within one call comes from fetchPartial itself.
 */
#include "httputil/partial_download.h"

#include "testsupport/http_server.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace reelvane;
using namespace reelvane::httputil;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// The pattern repeats every 23 bytes and depends on the seed, so a part joined at a wrong offset
// or taken from another version shows up in a plain comparison, unless the offset is wrong by a
// multiple of 23.
std::string bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char(seed + i % 23);
    return s;
}

// A media host whose behaviour a test changes between attempts. Ranges follow RFC 9110: a
// Range whose If-Range no longer matches the ETag gets the whole body with 200.
struct MediaHost {
    struct Setup {
        std::string body;
        std::string etag = "\"v1\"";
        bool ranges = true;
        std::optional<std::uint64_t> dropAfter;    // the next answer breaks off there, once
        std::optional<std::uint64_t> shortRangeBy; // 206 answers leave out this many bytes
    };

    // Guards setup, which the server reads on its own thread while a test changes it between
    // attempts. Values set before the first request need no lock.
    std::mutex mutex;
    Setup setup;
    // Declared last because its handler uses the mutex and the setup: they exist before the server
    // starts and are destroyed after it has gone.
    HttpServer server{[this](const HttpRequest& r) { return answer(r); }};

    HttpReply answer(const HttpRequest& r) {
        std::lock_guard lock(mutex);
        HttpReply reply = HttpReply::text(200, setup.body, "video/mp4");
        if (setup.ranges) {
            reply.headers = {{"Accept-Ranges", "bytes"}, {"ETag", setup.etag}};
            const std::string range = r.header("Range");
            const std::string ifRange = r.header("If-Range");
            if (range.starts_with("bytes=") && (ifRange.empty() || ifRange == setup.etag)) {
                // Skips "bytes=" and lets stoul stop at the dash, so "bytes=120000-" gives 120000.
                // An end position after the dash is not looked at.
                const std::size_t from = std::stoul(range.substr(6));
                // The last position is inclusive, as in Content-Range. With 200000 bytes, a
                // shortfall of 1000 and a start at 50000, it is 198999 and the body has 149000
                // bytes, while the total still says 200000.
                std::size_t last = setup.body.size() - 1;
                if (setup.shortRangeBy)
                    last -= *setup.shortRangeBy;
                reply.status = 206;
                reply.body = setup.body.substr(from, last - from + 1);
                reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                                std::to_string(last) + "/" +
                                                                std::to_string(setup.body.size()));
            }
        }
        if (setup.dropAfter) {
            reply.closeAfterBytes = setup.dropAfter;
            // Cleared with its first use, so the attempt after a drop gets a complete answer
            // without the test stepping in.
            setup.dropAfter.reset();
        }
        return reply;
    }
};

} // namespace

TEST(PartialDownload, ASecondAttemptCompletesTheFileAfterADrop) {
    struct Case {
        const char* name;
        bool ranges;
        bool changedBetween; // the file changes on the host between the attempts
        bool wantResume;     // the second attempt asks only for the rest
    };
    // The host drops the first answer after 120000 of 300000 bytes in each case; what differs is
    // whether the kept bytes may be used.
    const Case cases[] = {
        {"ranges offered: resumed", true, false, true},
        {"no ranges: started over", false, false, false},
        {"ETag changed: started over", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "task.video";
        MediaHost host;
        host.setup.body = bytes(300000, 'a');
        host.setup.ranges = c.ranges;
        host.setup.dropAfter = 120000;
        const Client client({WithMaxRetries(0)});

        const auto first = fetchPartial(client, {}, host.server.url("/v.mp4"), path);
        ASSERT_FALSE(first);
        EXPECT_TRUE(first.error().transient) << first.error().error.text;

        if (c.changedBetween) {
            std::lock_guard lock(host.mutex);
            // The new body is shorter as well as different, so leftovers of the old one would show
            // in both size and content. The host answers the outdated If-Range with 200 and the
            // whole file, which is why no third request is needed.
            host.setup.body = bytes(250000, 'k');
            host.setup.etag = "\"v2\"";
        }
        const auto second = fetchPartial(client, {}, host.server.url("/v.mp4"), path);
        ASSERT_TRUE(second) << second.error().error.text;

        const std::string want = host.setup.body;
        // The result is the size of the complete file, not of this transfer: a resumed call
        // returns 300000 although it fetched only 180000.
        EXPECT_EQ(*second, std::int64_t(want.size()));
        EXPECT_TRUE(readFile(path) == want) << "the file differs from the source";
        const auto reqs = host.server.requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_FALSE(reqs[0].hasHeader("Range"));
        if (c.wantResume) {
            EXPECT_EQ(reqs[1].header("Range"), "bytes=120000-");
            EXPECT_EQ(reqs[1].header("If-Range"), "\"v1\"");
        }
        // The first answer offered no ranges, so the kept bytes are not used and the plain request
        // starts again from zero.
        if (!c.ranges) {
            EXPECT_FALSE(reqs[1].hasHeader("Range"));
        }
    }
}

TEST(PartialDownload, ASizeThatDoesNotAddUpIsATransientFailure) {
    TempDir dir;
    const auto path = dir / "task.video";
    MediaHost host;
    host.setup.body = bytes(200000, 'a');
    // The first call keeps 50000 bytes and the second adds 149000, which gives the 199000 in the
    // message against the announced 200000.
    host.setup.dropAfter = 50000;
    host.setup.shortRangeBy = 1000;
    const Client client({WithMaxRetries(0)});

    ASSERT_FALSE(fetchPartial(client, {}, host.server.url("/v.mp4"), path));
    const auto r = fetchPartial(client, {}, host.server.url("/v.mp4"), path);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().transient);
    EXPECT_EQ(r.error().error.text, "文件大小不符: 收到 199000 字节, 应为 200000 字节");

    // The host mends its ways: the missing end is all that is fetched.
    {
        std::lock_guard lock(host.mutex);
        host.setup.shortRangeBy.reset();
    }
    const auto fixed = fetchPartial(client, {}, host.server.url("/v.mp4"), path);
    ASSERT_TRUE(fixed) << fixed.error().error.text;
    EXPECT_TRUE(readFile(path) == host.setup.body);
    // The failed size check did not discard the file: the 199000 bytes stayed and only the last
    // 1000 were requested.
    EXPECT_EQ(host.server.requests().back().header("Range"), "bytes=199000-");
}

TEST(PartialDownload, StatusesSayWhetherTryingAgainCanHelp) {
    struct Case {
        int status;
        bool transient;
    };
    // Server errors and 429 may pass with time, while 403 and 404 are answers that a repeat would
    // not change.
    for (const auto& c :
         {Case{503, true}, Case{500, true}, Case{429, true}, Case{403, false}, Case{404, false}}) {
        SCOPED_TRACE(c.status);
        TempDir dir;
        HttpServer server([&](const HttpRequest&) { return HttpReply::text(c.status, "no"); });
        const auto r =
            fetchPartial(Client({WithMaxRetries(0)}), {}, server.url("/v"), dir / "task.video");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().error.text, "HTTP " + std::to_string(c.status));
        EXPECT_EQ(r.error().status, c.status);
        EXPECT_EQ(r.error().transient, c.transient);
        // The body of an error answer must not land in the video file, where a later call would
        // take it for the start of the video.
        EXPECT_FALSE(std::filesystem::exists(dir / "task.video"));
    }
}

TEST(PartialDownload, ARangeThatCannotContinueStartsOverAtOnce) {
    TempDir dir;
    const auto path = dir / "task.video";
    // Left by an earlier attempt at a longer version of the file.
    writeFile(path, bytes(5000, 'z'));
    // The notes promise ranges, an ETag and a total of 9000, so the 5000 bytes on disk look like a
    // valid start and the call tries to resume.
    writeFile(partialMetaPath(path),
              R"({"ranges":true,"etag":"\"v1\"","lastModified":"","total":9000})");
    MediaHost host;
    host.setup.body = bytes(4000, 'a'); // same ETag, but 5000 is beyond its end now

    // Replaces the handler of MediaHost: ranges are answered with 416 and the real length, and
    // other requests still go to answer().
    host.server.setHandler([&](const HttpRequest& r) {
        if (r.hasHeader("Range")) {
            HttpReply reply = HttpReply::text(416, "");
            reply.headers.emplace_back("Content-Range", "bytes */4000");
            return reply;
        }
        return host.answer(r);
    });
    const auto r = fetchPartial(Client({WithMaxRetries(0)}), {}, host.server.url("/v"), path);
    ASSERT_TRUE(r) << r.error().error.text;
    EXPECT_TRUE(readFile(path) == host.setup.body);
    // Both requests belong to one call with retries off: the refused range, then the whole file.
    EXPECT_EQ(host.server.requestCount(), 2u);
}

// A host that ignores If-Range answers the rest of a changed file with 206: its validators or its
// total give it away, and the file is fetched again from the start instead of spliced.
TEST(PartialDownload, TheRestOfAChangedFileIsNotSplicedOn) {
    struct Case {
        const char* name;
        const char* meta; // what the first answer said
        testutil::HeaderList changed;
        std::size_t size;
        const char* ifRange; // the validator sent
    };
    const char* kMonday = "Mon, 07 Dec 2026 10:00:00 GMT";
    // Each case changes one thing between the notes and the answer. In the last one the ETag still
    // matches and only the total, 12000 instead of 9000, reveals the change. Without an ETag, the
    // Last-Modified date serves as the If-Range validator.
    const Case cases[] = {
        {"ETag differs",
         R"({"ranges":true,"etag":"\"v1\"","lastModified":"","total":9000})",
         {{"ETag", "\"v2\""}},
         9000,
         "\"v1\""},
        {"Last-Modified differs",
         R"({"ranges":true,"etag":"","lastModified":"Mon, 07 Dec 2026 10:00:00 GMT","total":9000})",
         {{"Last-Modified", "Tue, 08 Dec 2026 10:00:00 GMT"}},
         9000,
         kMonday},
        {"total differs",
         R"({"ranges":true,"etag":"\"v1\"","lastModified":"","total":9000})",
         {{"ETag", "\"v1\""}},
         12000,
         "\"v1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "task.video";
        writeFile(path, bytes(5000, 'z'));
        writeFile(partialMetaPath(path), c.meta);
        const std::string body = bytes(c.size, 'a');
        HttpServer host([&](const HttpRequest& r) {
            HttpReply reply = HttpReply::text(200, body, "video/mp4");
            reply.headers.emplace_back("Accept-Ranges", "bytes");
            for (const auto& h : c.changed)
                reply.headers.push_back(h);
            // Sends the tail without looking at If-Range, so the client has to notice the mismatch
            // from the headers of the 206.
            if (const std::string range = r.header("Range"); !range.empty()) {
                const std::size_t from = std::stoul(range.substr(6));
                reply.status = 206;
                reply.body = body.substr(from);
                reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                                std::to_string(body.size() - 1) +
                                                                "/" + std::to_string(body.size()));
            }
            return reply;
        });

        const auto r = fetchPartial(Client({WithMaxRetries(0)}), {}, host.url("/v"), path);
        ASSERT_TRUE(r) << r.error().error.text;
        EXPECT_TRUE(readFile(path) == body) << "spliced";
        const auto reqs = host.requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_EQ(reqs[0].header("Range"), "bytes=5000-");
        EXPECT_EQ(reqs[0].header("If-Range"), c.ifRange);
        // The tail was rejected and the file fetched again within the same call, this time without
        // a range.
        EXPECT_FALSE(reqs[1].hasHeader("Range"));
    }
}
