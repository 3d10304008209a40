// A media host cannot fill the disk: both download paths stop at the cap, whether the length is
// announced or the body simply never ends, and refuse a length the disk has no room for.

#include "httputil/client.h"
#include "httputil/partial_download.h"

#include "testsupport/http_server.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace reelvane;
using namespace reelvane::httputil;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;
using testutil::TempDir;

namespace {

constexpr std::uint64_t kMB = 1 << 20;

// Endless unless `length` is announced; counts what it handed out.
struct Host {
    std::optional<std::uint64_t> length;
    std::atomic<std::uint64_t> sent{0};
    HttpServer server{[this](const HttpRequest&) {
        HttpReply reply;
        reply.contentLength = length;
        reply.bodyGenerator = [this] {
            sent += 64 * 1024;
            return std::string(64 * 1024, 'v');
        };
        return reply;
    }};
};

struct Outcome {
    std::string error;
    bool transient = false;
};

// The same exchange through the resumable video path and the thumbnail path.
std::vector<Outcome> fetchBoth(Host& host, const TempDir& dir, DownloadLimit limit) {
    const Client client({WithMaxRetries(0)});
    std::vector<Outcome> out;
    const auto video = fetchPartial(client, {}, host.server.url("/v.mp4"), dir / "t.video", limit);
    out.push_back(video ? Outcome{} : Outcome{video.error().error.text, video.error().transient});
    const auto thumb = client.DownloadFile({}, host.server.url("/t.jpg"), {}, dir / "t.jpg", limit);
    out.push_back(thumb ? Outcome{} : Outcome{thumb.error().text, false});
    return out;
}

} // namespace

TEST(DownloadLimit, BodiesBeyondTheCapAreRefused) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> length;
    };
    for (const auto& c : {Case{"endless", std::nullopt}, Case{"announced", 3 * kMB}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Host host;
        host.length = c.length;
        for (const auto& o : fetchBoth(host, dir, DownloadLimit{1})) {
            EXPECT_EQ(o.error, "文件超过 1 MB");
            EXPECT_FALSE(o.transient);
        }
        // The video path leaves its partial file to the caller, which removes it; never more
        // than the cap was written. The thumbnail path leaves nothing.
        if (std::filesystem::exists(dir / "t.video")) {
            EXPECT_LE(std::filesystem::file_size(dir / "t.video"), kMB);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_TRUE(entry.path().filename().string().starts_with("t.video"))
                << entry.path().filename();
        // Each transfer was cut short (what was sent beyond the cap sat in socket buffers).
        EXPECT_LT(host.sent.load(), 2 * 16 * kMB);
    }
}

TEST(DownloadLimit, ALengthTheDiskHasNoRoomForIsRefusedBeforeAByteIsWritten) {
    TempDir dir;
    Host host;
    host.length = std::uint64_t(1) << 50; // a pebibyte
    const auto outcomes = fetchBoth(host, dir, DownloadLimit{});
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.error.starts_with("磁盘空间不足: 需要 2147483748 MB, 可用 ")) << o.error;
        EXPECT_TRUE(o.error.ends_with(" MB")) << o.error;
    }
    EXPECT_TRUE(outcomes[0].transient) << "room may be made before the next try";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(DownloadLimit, CapsAreCountedInMebibytes) {
    EXPECT_FALSE(DownloadLimit{}.exceededBy(std::int64_t(1) << 62));
    EXPECT_FALSE(DownloadLimit{2}.exceededBy(2 * std::int64_t(kMB)));
    EXPECT_TRUE(DownloadLimit{2}.exceededBy(2 * std::int64_t(kMB) + 1));
    EXPECT_FALSE(DownloadLimit{std::int64_t(1) << 60}.exceededBy(std::int64_t(1) << 62));
    EXPECT_EQ(DownloadLimit{4096}.error().text, "文件超过 4096 MB");
}
