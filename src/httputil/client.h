#pragma once

#include "httputil/body_sink.h"
#include "httputil/download_limit.h"
#include "httputil/headers.h"
#include "httputil/host_limiter.h"
#include "httputil/multipart.h"
#include "httputil/response_head.h"
#include "support/error.h"

#include <boost/json/fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace reelvane::httputil {

struct ClientSettings {
    // Covers one whole exchange: connecting, sending and reading the full body. Zero: no limit.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    // Retries after the first attempt.
    int maxRetries = 3;
    // Attempt i (from 1) is preceded by a pause of i times this.
    std::chrono::milliseconds retryDelay = std::chrono::seconds(2);
    // The most of one response body kept in memory (downloads to a file are not limited).
    std::size_t maxBodyBytes = std::size_t(64) << 20;
    // No byte received for this long ends the exchange as a transport failure (a stalled
    // connection). Zero: only the time limit applies. Whole seconds.
    std::chrono::seconds stallTimeout{0};
    // The longest pause a 429 or 503 answer can ask for with Retry-After.
    std::chrono::milliseconds retryAfterCap = std::chrono::seconds(120);
    // How a pause before a retry is waited for: false when `token` ended it early. Empty: a real
    // wait. Tests record the pauses instead of sleeping through them.
    std::function<bool(std::stop_token, std::chrono::milliseconds)> pause;
    // Caps the exchanges in flight per origin; none when empty.
    std::shared_ptr<HostLimiter> limiter;
    // False: a redirect is the answer itself, never followed.
    bool followRedirects = true;
};

using ClientOption = std::function<void(ClientSettings&)>;

ClientOption WithTimeout(std::chrono::milliseconds timeout);
ClientOption WithMaxRetries(int maxRetries);
ClientOption WithRetryDelay(std::chrono::milliseconds retryDelay);
ClientOption WithMaxBodyBytes(std::size_t maxBodyBytes);
ClientOption WithStallTimeout(std::chrono::seconds stallTimeout);
ClientOption WithRetryAfterCap(std::chrono::milliseconds cap);
ClientOption WithPause(std::function<bool(std::stop_token, std::chrono::milliseconds)> pause);
ClientOption WithHostLimiter(std::shared_ptr<HostLimiter> limiter);
ClientOption WithoutRedirects();

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body; // sent when not empty, and always for POST
};

struct Response {
    long status = 0;
    std::string body;
};

// Why one exchange ended without an answer. Transport failures (refused, reset, stalled, time
// limit) are transient; so are sink failures the sink marks as such.
struct StreamFailure {
    Error error;
    bool transient = false;
};

// The text of the error a call returns when its stop token is triggered (kind Cancelled).
Error cancelledError();

// An HTTP client for the gateways: a time limit per exchange, retries with growing pauses, and
// one rule for which answers are errors. Safe to use from many threads at once; connections are
// kept alive between calls. Every call is bound to a stop token: a stop ends it at once, during a
// transfer or during a pause, with `cancelledError()`. Error texts never show the query of an
// address (one gateway takes its key there). Nothing is logged.
class Client {
public:
    explicit Client(std::initializer_list<ClientOption> options = {});
    ~Client();
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;

    const ClientSettings& settings() const;

    // Sends `request` with the retry rule: 4xx fails at once with "HTTP %d: %s" (status, body);
    // a status below 400 is success and gives the body; 5xx and transport failures are tried
    // again after pauses of 1x, 2x, 3x... the retry delay; a 429 or 503 with Retry-After is
    // tried again after the pause it asks for (at most the cap; the usual pause when its value
    // cannot be read or is negative), as one of the same attempts, and the pause is noted on
    // the limiter as a hold of the whole origin;
    // when every attempt has failed: "超过最大重试次数: %w" around the last failure. A request that
    // cannot be built, or a body beyond the memory limit, fails at once.
    Result<std::string> Do(std::stop_token token, const Request& request) const;

    // One attempt, no status rules: the status and body as they came.
    Result<Response> Send(std::stop_token token, const Request& request) const;

    // One attempt streaming the final answer's body into `sink`, whatever its status; gives that
    // answer's head.
    std::expected<ResponseHead, StreamFailure> Stream(std::stop_token token, const Request& request,
                                                      BodySink& sink) const;

    Result<std::string> Get(std::stop_token token, const std::string& url,
                            const Headers& headers = {}) const;

    // Compact JSON with "Content-Type: application/json" (an entry of `headers` may replace it).
    Result<std::string> PostJSON(std::stop_token token, const std::string& url,
                                 const boost::json::value& body, const Headers& headers = {}) const;

    // A multipart/form-data body with a random boundary: the fields in the order given, then the
    // files. "Content-Type" is set before the entries of `headers`.
    Result<std::string> PostMultipart(std::stop_token token, const std::string& url,
                                      const std::vector<FormField>& fields,
                                      const Headers& headers = {},
                                      const std::vector<FormFile>& files = {}) const;

    // A GET sent once, without retries and without the status rules of `Do`, streamed into the
    // file at `path`; gives the number of bytes stored. A status other than 200 fails with
    // "HTTP %d" and leaves `path` as it was. The body goes to a temporary file beside `path`
    // that replaces `path` only when complete, so a failed or stopped transfer leaves no partial
    // file and two transfers to the same path never mix their bytes. A body announced or grown
    // beyond `limit` fails with the limit's text; one announced beyond the free space, with the
    // text that says so.
    Result<std::int64_t> DownloadFile(std::stop_token token, const std::string& url,
                                      const Headers& headers, const std::filesystem::path& path,
                                      const DownloadLimit& limit = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The gateway client with the defaults (30 s, 3 retries, 2 s), then `options` in order.
Client NewClient(std::initializer_list<ClientOption> options = {});

} // namespace reelvane::httputil
