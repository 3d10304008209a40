// The hosts of finished media and of uploaded images: plain GETs of files.
#include "mock-gateway/answers.h"
#include "mock-gateway/fixtures.h"
#include "mock-gateway/state.h"

#include <algorithm>
#include <charconv>

namespace reelvane::mockgateway {
namespace {

using testutil::HttpReply;
using testutil::HttpRequest;

std::uint64_t parseSize(std::string_view text, std::uint64_t fallback) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// `size` bytes of a repeating pattern, made piece by piece as the server sends them.
HttpReply generated(std::uint64_t size) {
    HttpReply reply = HttpReply::text(200, {}, "video/mp4");
    reply.contentLength = size;
    const std::size_t pieceBytes = reply.pieceBytes;
    reply.bodyGenerator = [remaining = size, pieceBytes]() mutable {
        static const std::string pattern = [] {
            std::string p(std::size_t(1) << 20, '\0');
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = char('a' + i % 26);
            return p;
        }();
        const auto n =
            std::size_t(std::min<std::uint64_t>({remaining, pieceBytes, pattern.size()}));
        remaining -= n;
        return pattern.substr(0, n);
    };
    return reply;
}

HttpReply serve(State& state, const Target& target) {
    const std::string_view path = target.path;
    if (path.starts_with("/video/"))
        return HttpReply::text(200, std::string(sampleVideo()), "video/mp4");
    if (path.starts_with("/thumb/"))
        return HttpReply::text(200, std::string(sampleImage()), "image/jpeg");
    if (path.starts_with("/large/")) {
        const auto bytes = target.query.find("bytes");
        const std::uint64_t size = bytes == target.query.end()
                                       ? state.options.largeVideoBytes
                                       : parseSize(bytes->second, state.options.largeVideoBytes);
        return generated(size);
    }
    if (path.starts_with("/upload/")) {
        const auto it = state.uploads.find(path.substr(std::string_view("/upload/").size()));
        if (it == state.uploads.end())
            return HttpReply::text(404, "Not Found");
        return HttpReply::text(200, it->second, "application/octet-stream");
    }
    return HttpReply::text(404, "Not Found");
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
    HttpReply reply = serve(state, target);
    if (reply.status == 200)
        reply.stallAfterBytes = failures.stallAfterBytes;
    return reply;
}

} // namespace reelvane::mockgateway
