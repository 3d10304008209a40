/*
 * Fetches a URL into a file that survives failed attempts, so that the next call can ask for the
 * missing rest. fetchPartial reads the file's size and the JSON record beside it, picks a Range
 * request or a plain one, and streams the answer into a PartialSink. The sink judges the head in
 * begin, appends in write and closes in finish; its status, size, total and restart then tell
 * fetchPartial whether to return, fail, or drop the file and try once more.
 */
#include "httputil/partial_download.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace reelvane::httputil {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// What the answer that started the file said about it.
struct Known {
    bool ranges = false;
    std::string etag;
    std::string lastModified;
    std::optional<std::int64_t> total;

    // The validator for If-Range: a weak ETag cannot validate a range.
    std::string validator() const {
        // With W/"a1" or no ETag the Last-Modified date is used; an empty result makes
        // fetchPartial ask for the whole file.
        if (!etag.empty() && !etag.starts_with("W/"))
            return etag;
        return lastModified;
    }
};

// A missing record, broken JSON or a value that is no object gives nothing, which leads to a fresh
// download. A field of the wrong type just keeps its default.
std::optional<Known> readKnown(const fs::path& meta) {
    std::ifstream in(meta);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    const json::value v = json::parse(text.str(), ec);
    if (ec || !v.is_object())
        return std::nullopt;
    const auto& o = v.as_object();
    Known k;
    if (const auto* r = o.if_contains("ranges"); r && r->is_bool())
        k.ranges = r->as_bool();
    if (const auto* e = o.if_contains("etag"); e && e->is_string())
        k.etag = std::string(e->as_string());
    if (const auto* m = o.if_contains("lastModified"); m && m->is_string())
        k.lastModified = std::string(m->as_string());
    if (const auto* t = o.if_contains("total"); t && t->is_int64())
        k.total = t->as_int64();
    return k;
}

bool writeKnown(const fs::path& meta, const Known& k) {
    json::object o{{"ranges", k.ranges}, {"etag", k.etag}, {"lastModified", k.lastModified}};
    if (k.total)
        o["total"] = *k.total;
    std::ofstream out(meta, std::ios::trunc);
    out << json::serialize(o);
    return bool(out.flush());
}

bool transientStatus(long status) {
    return status == 429 || status >= 500;
}

bool transientErrno(int e) {
    return e == ENOSPC || e == EDQUOT || e == EINTR || e == EAGAIN;
}

// Takes the body of a 200 (from byte 0) or of a 206 that continues the file at `offset`.
class PartialSink final : public BodySink {
public:
    PartialSink(fs::path path, std::int64_t offset, Known known, DownloadLimit limit)
        : path_(std::move(path)), offset_(offset), known_(std::move(known)), limit_(limit) {}
    ~PartialSink() override {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PartialSink(const PartialSink&) = delete;
    PartialSink& operator=(const PartialSink&) = delete;

    bool begin(const ResponseHead& head) override {
        // Stored before any refusal, so that fetchPartial can report it with the failure.
        status = head.status;
        // A 206 counts only when a range was asked for; with offset_ 0 it falls through to the
        // refusal below.
        if (head.status == 206 && offset_ > 0)
            return continueFile(head);
        if (head.status == 200)
            return startFile(head);
        if (head.status == 416 && offset_ > 0) {
            restart = true;
            return refuse("请求的范围无效", true);
        }
        return refuse(fmt::format("HTTP {}", head.status), transientStatus(head.status));
    }

    bool write(long, std::string_view bytes) override {
        // size includes the bytes kept from earlier attempts, so the cap applies to the whole
        // file: 600 kept plus a chunk of 500 is tested as 1100.
        if (limit_.exceededBy(size + std::int64_t(bytes.size())))
            return refuse(limit_.error().text, false);
        while (!bytes.empty()) {
            const auto n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int e = errno;
                return refuse(fmt::format("写入文件失败: {}", std::strerror(e)), transientErrno(e));
            }
            bytes.remove_prefix(std::size_t(n));
            size += n;
        }
        return true;
    }

    // Closes the file; false (with `failure`) when closing lost bytes.
    bool finish() {
        if (fd_ < 0)
            return true;
        const int rc = ::close(fd_);
        // Cleared whatever close returned, so the destructor does not close the descriptor a
        // second time.
        fd_ = -1;
        if (rc == 0)
            return true;
        const int e = errno;
        return refuse(fmt::format("写入文件失败: {}", std::strerror(e)), transientErrno(e));
    }

    long status = 0;
    std::int64_t size = 0;
    std::optional<std::int64_t> total;
    // The ranged answer cannot continue the file: start over at once.
    bool restart = false;

private:
    bool refuse(std::string text, bool isTransient) {
        failure = Error(std::move(text));
        transient = isTransient;
        return false;
    }

    bool open(std::int64_t keep) {
        // No O_TRUNC, since a resumed file must keep its first bytes. ftruncate cuts it to exactly
        // the length to keep, 0 for a fresh start, and lseek puts the next write at its end.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0 || ::ftruncate(fd_, keep) != 0 || ::lseek(fd_, keep, SEEK_SET) < 0) {
            const int e = errno;
            return refuse(fmt::format("创建文件失败: {}", std::strerror(e)), transientErrno(e));
        }
        size = keep;
        return true;
    }

    // A host that ignores If-Range answers with the rest of another file; its validators or its
    // total length give it away.
    bool continueFile(const ResponseHead& head) {
        const auto range = parseContentRange(head.header("Content-Range"));
        // Total and validators are compared only where both answers gave them. The first byte must
        // match exactly, or the file would get a gap or an overlap.
        if (!range || range->first != offset_ ||
            (range->total && known_.total && *range->total != *known_.total) ||
            changed(known_.etag, head.header("ETag")) ||
            changed(known_.lastModified, head.header("Last-Modified"))) {
            restart = true;
            return refuse("续传范围不符", true);
        }
        total = range->total ? range->total : known_.total;
        // Content-Length of a 206 covers just the part being sent. Without it the part is derived:
        // a total of 1000 with offset_ 600 leaves 400 bytes to come.
        auto incoming = parseLength(head.header("Content-Length"));
        if (!incoming && total)
            incoming = *total - offset_;
        return admit(total, incoming) && open(offset_);
    }

    bool startFile(const ResponseHead& head) {
        Known fresh;
        fresh.ranges = head.header("Accept-Ranges").find("bytes") != std::string::npos;
        fresh.etag = head.header("ETag");
        fresh.lastModified = head.header("Last-Modified");
        fresh.total = parseLength(head.header("Content-Length"));
        total = fresh.total;
        // The file is emptied before the new record is written. The other way round, a failed open
        // would leave old bytes beside new validators, and a later resume would join two different
        // files.
        if (!admit(total, total) || !open(0))
            return false;
        // Without it a later attempt cannot resume; the download itself is unaffected.
        (void)writeKnown(partialMetaPath(path_), fresh);
        return true;
    }

    static bool changed(std::string_view first, std::string_view now) {
        return !first.empty() && !now.empty() && first != now;
    }

    // Refuses a file announced beyond the cap, and a transfer the disk has no room for.
    bool admit(std::optional<std::int64_t> fileSize, std::optional<std::int64_t> incoming) {
        // The cap is tested against the whole file, free space against what is still to come. Too
        // large is final, whereas space may be freed, so that refusal is transient.
        if (fileSize && limit_.exceededBy(*fileSize))
            return refuse(limit_.error().text, false);
        if (incoming)
            if (auto full = lackOfSpace(path_.parent_path(), *incoming))
                return refuse(full->text, true);
        return true;
    }

    fs::path path_;
    std::int64_t offset_;
    Known known_;
    DownloadLimit limit_;
    int fd_ = -1;
};

// A size that cannot be read, as for a missing file, counts as 0 and means a fresh start.
std::int64_t sizeOf(const fs::path& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : std::int64_t(n);
}

} // namespace

fs::path partialMetaPath(const fs::path& path) {
    return fs::path(path.string() + ".meta");
}

void removePartial(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(partialMetaPath(path), ec);
}

std::expected<std::int64_t, FetchFailure> fetchPartial(const Client& client, std::stop_token token,
                                                       const std::string& url, const fs::path& path,
                                                       const DownloadLimit& limit) {
    // The second round is the fresh start after a range that could not continue the file.
    for (int round = 0; round < 2; ++round) {
        const std::int64_t have = sizeOf(path);
        const auto known = readKnown(partialMetaPath(path));
        Request req{"GET", url, {}, {}};
        std::int64_t offset = 0;
        // A resume needs stored bytes, an offered byte range and a validator; 600 bytes then ask
        // for "bytes=600-". Lacking any of these, offset stays 0 and a plain GET starts over.
        if (have > 0 && known && known->ranges && !known->validator().empty()) {
            offset = have;
            req.headers["Range"] = fmt::format("bytes={}-", have);
            req.headers["If-Range"] = known->validator();
        }

        PartialSink sink(path, offset, known.value_or(Known{}), limit);
        auto head = client.Stream(token, req, sink);
        // Closed before the file may be removed or its size compared; close can still report a
        // failed write.
        const bool closed = sink.finish();
        // Tested before head, since a refused range would otherwise be returned as a failure. Only
        // the first round may restart, so a server cannot keep this looping.
        if (sink.restart && round == 0) {
            removePartial(path);
            continue;
        }
        if (!head)
            return std::unexpected(
                FetchFailure{head.error().error, head.error().transient, sink.status});
        if (!closed)
            return std::unexpected(FetchFailure{*sink.failure, sink.transient, sink.status});
        // A size short of the total, say 700 of 1000, keeps the file, so the next call can resume
        // from 700.
        if (sink.total && sink.size != *sink.total) {
            // Bytes beyond the announced end cannot be repaired by asking for the rest.
            if (sink.size > *sink.total)
                removePartial(path);
            return std::unexpected(
                FetchFailure{Error(fmt::format("文件大小不符: 收到 {} 字节, 应为 {} 字节",
                                               sink.size, *sink.total)),
                             true, sink.status});
        }
        return sink.size;
    }
    return std::unexpected(FetchFailure{Error("续传范围不符"), true, 0});
}

} // namespace reelvane::httputil
