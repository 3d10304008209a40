#pragma once

#include "testsupport/http_server.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace reelvane::mockgateway {

// The services the mock stands in for; each has a path prefix of its own on the one port.
enum class Channel {
    M,         // "/m": the M-channel gateway
    Z,         // "/z": the Z-channel video protocol
    Image,     // "/z/v1beta/": the Z-channel image protocol
    Media,     // "/media": finished videos, thumbnails, hosted uploads
    ImageHost, // "/imagehost": the external image host
};

inline constexpr Channel kChannels[] = {Channel::M, Channel::Z, Channel::Image, Channel::Media,
                                        Channel::ImageHost};

std::string_view channelName(Channel channel);
std::optional<Channel> channelFromName(std::string_view name);

// The channel a request target belongs to, if any.
std::optional<Channel> channelOf(std::string_view target);

// Which exchanges of a protocol a fault applies to. "Submit" is the upload on the image host.
enum class Steps { None, Submit, Query, Both };

// How the answers of one channel go wrong. Everything is off by default; switches that make no
// sense for a channel are ignored there.
struct Failures {
    // Submissions (media: every request; image host: uploads) answer this status with an error
    // body, e.g. 400, 429 or 403.
    int rejectStatus = 0;
    // The next `serverErrors` requests of the channel answer `serverErrorStatus`; then all is
    // well again.
    int serverErrors = 0;
    int serverErrorStatus = 503;
    // A 200 answer whose body is an HTML page instead of JSON.
    Steps invalidJson = Steps::None;
    // A 200 answer whose members have the wrong JSON types (a text `code`, a decimal `progress`,
    // a numeric `seconds`...).
    Steps wrongTypes = Steps::None;
    // Jobs submitted while this is on end as failed with `failureMessage`; the image protocol
    // answers an `error` object, the image host an empty `url`.
    bool jobFails = false;
    // Image protocol: the first candidate's `finishReason` (empty: "STOP").
    std::string finishReason;
    // Media: send the head and this many body bytes, then stay silent.
    std::optional<std::uint64_t> stallAfterBytes;
    // Media: the next video answer sends this many body bytes and closes the connection; the
    // answers after it are whole again.
    std::optional<std::uint64_t> dropOnceAfterBytes;
    // Media: the next video request answers 403 and every video address handed out so far stays
    // expired; the next query of a finished job hands out a fresh one.
    bool expireOnce = false;
    // Every answer of the channel is held back this long.
    std::chrono::milliseconds delay{0};
    // The answers to submissions (POST requests) are held back this long, queries are not: a
    // gateway slow to accept that still answers its polls at once.
    std::chrono::milliseconds submitDelay{0};
};

struct Options {
    std::string mKey = "mock-m-key";
    std::string zKey = "mock-z-key";
    // A video job reports completion on the query where both have been reached: this many
    // queries of the job (counting from 1), and this much time since its submission.
    int finishAfterPolls = 2;
    std::chrono::milliseconds finishAfter{0};
    // Non-zero: finished jobs point at a generated video of this size, streamed from
    // "/media/large/" without ever being held in memory, instead of the small MP4 fixture.
    std::uint64_t largeVideoBytes = 0;
    std::string failureMessage = "mock gateway: generation failed";
    // Called on the serving thread after each answer is made (e.g. to print a request log).
    std::function<void(const testutil::HttpRequest&, const testutil::HttpReply&)> onAnswer;
};

} // namespace reelvane::mockgateway
