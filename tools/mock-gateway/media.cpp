// The hosts of finished media and of uploaded images: plain GETs of files. Videos are served
// with byte ranges and an ETag, as media hosts commonly are.
#include "mock-gateway/answers.h"
#include "mock-gateway/fixtures.h"
#include "mock-gateway/state.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <functional>

namespace reelvane::mockgateway {
namespace {

using testutil::HttpReply;
using testutil::HttpRequest;

// The whole text must be a decimal number that fits: "", "-1", "12x" and anything above 64 bits
// give nothing.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and reports no error, so only the
    // comparison with the end turns "12x" away.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Unreadable text counts as not given and yields the fallback.
std::uint64_t parseSize(std::string_view text, std::uint64_t fallback) {
    return parseNumber(text).value_or(fallback);
}

// Bytes [from, from + count) of a video, as an answer with status 200.
using BodyMaker = std::function<HttpReply(std::uint64_t from, std::uint64_t count)>;

// Byte p of a generated video is 'a' + p % 26, so any range of it can be made on its own.
HttpReply generated(std::uint64_t from, std::uint64_t count) {
    HttpReply reply = HttpReply::text(200, {}, "video/mp4");
    // The length is set up front because the body is only made piece by piece while it is sent.
    reply.contentLength = count;
    const std::size_t pieceBytes = reply.pieceBytes;
    // The lambda keeps its own position, so each call gives the next piece, and an empty one once
    // `end` is reached.
    reply.bodyGenerator = [pos = from, end = from + count, pieceBytes]() mutable {
        static const std::string pattern = [] {
            // The 26 spare bytes let a full piece of 1 MiB start at any letter. Position 27, for
            // example, reads from offset 1 and begins with 'b'.
            std::string p((std::size_t(1) << 20) + 26, '\0');
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = char('a' + i % 26);
            return p;
        }();
        // The limit of 1 MiB keeps the piece within the pattern even if pieceBytes is larger.
        // Otherwise substr would return fewer bytes than asked for.
        const auto n = std::size_t(std::min<std::uint64_t>({end - pos, pieceBytes, 1u << 20}));
        const std::string piece = pattern.substr(pos % 26, n);
        pos += n;
        return piece;
    };
    return reply;
}

HttpReply fixed(std::string_view bytes, std::string contentType, std::uint64_t from,
                std::uint64_t count) {
    // `from` must not lie beyond the end, or substr throws. ranged() sees to that before it calls
    // its maker.
    return HttpReply::text(200, std::string(bytes.substr(from, count)), std::move(contentType));
}

// "bytes=A-" or "bytes=A-B" (one range only); nothing for anything else.
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>>
parseRange(std::string_view value) {
    if (!value.starts_with("bytes="))
        return std::nullopt;
    value.remove_prefix(6);
    const auto dash = value.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    // A suffix range such as "bytes=-500" has no first number and gives nothing. A list such as
    // "bytes=0-1,5-9" fails further down, where "1,5-9" is no number.
    const auto first = parseNumber(value.substr(0, dash));
    if (!first)
        return std::nullopt;
    // An open end, as in "bytes=100-", is passed on as an empty second value, since the size is
    // not known here.
    if (dash + 1 == value.size())
        return std::pair{*first, std::optional<std::uint64_t>()};
    const auto last = parseNumber(value.substr(dash + 1));
    if (!last || *last < *first)
        return std::nullopt;
    return std::pair{*first, std::optional(*last)};
}

// The whole video, or the part a Range asks for while If-Range (if sent) still matches.
HttpReply ranged(const HttpRequest& request, std::uint64_t size, const std::string& etag,
                 const BodyMaker& make) {
    const std::string ifRange = request.header("If-Range");
    // An If-Range with another ETag means the client holds part of a different video, so it gets
    // the whole one. A Range that cannot be read is likewise ignored, not refused.
    const auto range = request.hasHeader("Range") && (ifRange.empty() || ifRange == etag)
                           ? parseRange(request.header("Range"))
                           : std::nullopt;
    HttpReply reply;
    if (!range) {
        reply = make(0, size);
    } else if (range->first >= size) {
        // For 1000 bytes the last valid start is 999, so "bytes=1000-" ends here. The header tells
        // the client the real size.
        reply = HttpReply::text(416, "Range Not Satisfiable");
        reply.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
        return reply;
    } else {
        // Both ends are inclusive, hence the + 1 below. For 1000 bytes, "bytes=900-2000" is cut to
        // 900-999, which is 100 bytes. `size` is at least 1 here because the start lies below it,
        // so size - 1 cannot wrap.
        const std::uint64_t last = std::min(range->second.value_or(size - 1), size - 1);
        reply = make(range->first, last - range->first + 1);
        // The makers answer 200, so the status of a partial answer is set afterwards.
        reply.status = 206;
        reply.headers.emplace_back("Content-Range",
                                   fmt::format("bytes {}-{}/{}", range->first, last, size));
    }
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    reply.headers.emplace_back("ETag", etag);
    return reply;
}

bool isVideo(std::string_view path) {
    return path.starts_with("/video/") || path.starts_with("/large/");
}

HttpReply serve(State& state, const HttpRequest& request, const Target& target) {
    const std::string_view path = target.path;
    // The name after the prefix is not looked at: each address here gives the same sample, so one
    // ETag serves them all.
    if (path.starts_with("/video/"))
        return ranged(request, sampleVideo().size(), "\"sample-video\"",
                      [](std::uint64_t from, std::uint64_t count) {
                          return fixed(sampleVideo(), "video/mp4", from, count);
                      });
    if (path.starts_with("/thumb/"))
        return HttpReply::text(200, std::string(sampleImage()), "image/jpeg");
    if (path.starts_with("/large/")) {
        const auto bytes = target.query.find("bytes");
        const std::uint64_t size = bytes == target.query.end()
                                       ? state.options.largeVideoBytes
                                       : parseSize(bytes->second, state.options.largeVideoBytes);
        // The ETag holds the size, so a client resuming with the tag of another size gets the
        // whole video instead of a part that does not fit.
        return ranged(request, size, fmt::format("\"large-{}\"", size), &generated);
    }
    if (path.starts_with("/upload/")) {
        const auto it = state.uploads.find(path.substr(std::string_view("/upload/").size()));
        if (it == state.uploads.end())
            return HttpReply::text(404, "Not Found");
        return HttpReply::text(200, it->second, "application/octet-stream");
    }
    return HttpReply::text(404, "Not Found");
}

// A video address older than the current generation has expired.
bool expired(const State& state, const Target& target) {
    // An address without "g" is of generation 0 and works until the first expiry. Once the
    // generation is 1, it answers 403 while "?g=1" still works.
    const auto g = target.query.find("g");
    const int generation = g == target.query.end() ? 0 : int(parseSize(g->second, 0));
    return generation < state.mediaGeneration;
}

} // namespace

HttpReply answerMedia(State& state, const HttpRequest& request, const Target& target) {
    if (request.method != "GET" && request.method != "HEAD")
        return HttpReply::text(405, "Method Not Allowed");
    Failures& failures = state.failuresOf(Channel::Media);
    if (takeServerError(failures))
        return HttpReply::text(failures.serverErrorStatus, "Service Unavailable");
    if (failures.rejectStatus > 0)
        return HttpReply::text(failures.rejectStatus, "Forbidden");
    if (isVideo(target.path)) {
        // The generation rises before the check, so the request that sets off the expiry is itself
        // refused, as its address carries an older number.
        if (failures.expireOnce) {
            failures.expireOnce = false;
            ++state.mediaGeneration;
        }
        if (expired(state, target))
            return HttpReply::text(403, "Link Expired");
    }
    HttpReply reply = serve(state, request, target);
    // Error answers are sent whole and do not use up the one-time drop.
    if (reply.status == 200 || reply.status == 206) {
        reply.stallAfterBytes = failures.stallAfterBytes;
        // Stalling stays on until the switches change, but the drop is cleared on use. A thumbnail
        // fetched in between does not use it up.
        if (isVideo(target.path) && failures.dropOnceAfterBytes) {
            reply.closeAfterBytes = failures.dropOnceAfterBytes;
            failures.dropOnceAfterBytes.reset();
        }
    }
    return reply;
}

} // namespace reelvane::mockgateway
