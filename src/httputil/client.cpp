/*
 * Sends HTTP requests over pooled libcurl handles and passes each answer's body to a sink. A
 * request first goes through checkRequest and then attempt, which makes one exchange, redirects
 * included, and marks a failure as transient or final. Do wraps attempt in the retry loop and
 * serves Get, PostJSON and PostMultipart; Send, Stream and DownloadFile make a single attempt.
 * While curl runs, onHeader and onBody share an Exchange that lives on attempt's stack.
 */
#include "httputil/client.h"

#include "httputil/body_sink.h"
#include "httputil/connection_pool.h"
#include "httputil/file_sink.h"
#include "httputil/url_redact.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace reelvane::httputil {

namespace {

constexpr long maxRedirects = 10;
// 262144 bytes, asked for by Stream and DownloadFile; the calls that keep the body in memory stay
// with curl's default.
constexpr long downloadBufferBytes = 256 * 1024;
constexpr const char* userAgent = "reelvane";

using AttemptFailure = StreamFailure;

using SlistPtr = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

Status checkUrl(const std::string& url) {
    ensureCurlInitialised();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed)
        return fail("初始化 HTTP 客户端失败");
    // With no flags given, curl refuses an address without a scheme instead of guessing one.
    if (auto rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK)
        return fail(fmt::format("无效的请求地址 {}: {}", redactUrl(url), curl_url_strerror(rc)));
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return fail(fmt::format("无效的请求地址 {}", redactUrl(url)));
    // Copied so that curl's string can be freed before the returns below.
    const std::string s = scheme;
    curl_free(scheme);
    if (s != "http" && s != "https")
        return fail(fmt::format("不支持的协议: {}", s));
    return {};
}

// Everything that can be refused before anything is sent.
Status checkRequest(const Request& req) {
    // The method may reach the request line exactly as given, through CUSTOMREQUEST, so it has to
    // be a single token.
    if (!isHttpToken(req.method))
        return fail(fmt::format("无效的请求方法: {:?}", req.method));
    if (auto st = checkUrl(req.url); !st)
        return st;
    for (const auto& [name, value] : req.headers)
        if (auto st = checkHeader(name, value); !st)
            return st;
    return {};
}

// The header lines as curl takes them. curl's own Accept, Expect and form Content-Type are
// dropped unless set here, so the request carries only what the caller asked for.
Result<SlistPtr> headerList(const Request& req, bool hasBody) {
    Headers mine;
    for (const auto& [name, value] : req.headers)
        setHeader(mine, name, value);

    SlistPtr list(nullptr, &curl_slist_free_all);
    auto append = [&](const std::string& line) {
        // On failure curl returns null and leaves the old list alone, so ownership is given up
        // only after success. Without the release, reset would free the very list it is being
        // given, because appending to a filled list returns the same head.
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        if (!next)
            return false;
        (void)list.release();
        list.reset(next);
        return true;
    };
    bool ok = true;
    // "Name;" is curl's way of sending a header with an empty value.
    for (const auto& [name, value] : mine)
        ok = ok && append(value.empty() ? name + ";" : name + ": " + value);
    // "Name:" removes a header curl would otherwise add.
    for (const char* drop : {"Accept", "Expect"})
        if (!mine.contains(drop))
            ok = ok && append(std::string(drop) + ":");
    if (hasBody && !mine.contains("Content-Type"))
        ok = ok && append("Content-Type:");
    if (!ok)
        return fail("构建请求头失败");
    return list;
}

// What the callbacks of one exchange share.
struct Exchange {
    CURL* easy = nullptr;
    BodySink* sink = nullptr;
    ResponseHead head;
    bool begun = false;
};

// The sink learns the head before the first byte; an answer without body learns it after.
bool beginBody(Exchange& ex) {
    // onBody asks for every chunk and attempt once more at the end; the flag lets only the first
    // through, so begin runs once per exchange.
    if (ex.begun)
        return true;
    ex.begun = true;
    // Read this late, the status is that of the final answer: curl does not pass on the bodies of
    // redirects it follows.
    curl_easy_getinfo(ex.easy, CURLINFO_RESPONSE_CODE, &ex.head.status);
    return ex.sink->begin(ex.head);
}

size_t onBody(char* data, size_t size, size_t count, void* userdata) {
    auto* ex = static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    if (!beginBody(*ex))
        return 0;
    // Returning fewer bytes than were offered makes curl abort with a write error. attempt then
    // reports the sink's own failure ahead of curl's.
    return ex->sink->write(ex->head.status, std::string_view(data, n)) ? n : 0;
}

// Every response of the exchange (redirects, 100 Continue) starts with its status line, so the
// fields kept are those of the last one.
size_t onHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* ex = static_cast<Exchange*>(userdata);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        ex->head.headers.clear();
        return n;
    }
    const auto colon = line.find(':');
    // Passes over the blank line that ends a head, and continuation lines, which begin with a
    // space or tab.
    if (colon == std::string_view::npos || colon == 0 || line[0] == ' ' || line[0] == '\t')
        return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    // A header sent twice keeps its last value.
    ex->head.headers[canonicalHeaderName(line.substr(0, colon))] = std::string(value);
    return n;
}

// Waits between two attempts; false means that the caller should give up because of a stop.
bool pauseFor(const ClientSettings& settings, std::stop_token token,
              std::chrono::milliseconds delay) {
    if (settings.pause)
        return settings.pause(token, delay) && !token.stop_requested();
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // Nothing notifies cv and the predicate is never true, so the wait ends either after the delay
    // or at once when the token is stopped.
    cv.wait_for(lock, token, delay, [] { return false; });
    return !token.stop_requested();
}

// A 429 or 503 answer with Retry-After asks to be tried again.
struct RetryAsked {
    // Within the cap; absent when the header cannot be read, which gets the usual back-off.
    std::optional<std::chrono::milliseconds> pause;
};

// Three outcomes: nullopt leaves the status to the caller's usual rules, a RetryAsked without a
// pause means the normal back-off, and one with a pause sets the wait.
std::optional<RetryAsked> askedRetry(const ClientSettings& settings, const ResponseHead& head) {
    if (head.status != 429 && head.status != 503)
        return std::nullopt;
    const std::string value = head.header("Retry-After");
    if (value.empty())
        return std::nullopt;
    const auto wait = parseRetryAfter(value, std::chrono::system_clock::now());
    if (!wait)
        return RetryAsked{};
    // Compared in seconds: a huge wait would overflow in milliseconds.
    if (*wait >= std::chrono::ceil<std::chrono::seconds>(settings.retryAfterCap))
        return RetryAsked{settings.retryAfterCap};
    // With a cap of 1500 ms the comparison above uses 2 s: a wait of 1 s is kept as 1000 ms, a
    // wait of 2 s becomes 1500 ms.
    return RetryAsked{std::chrono::milliseconds(*wait)};
}

std::string statusText(long status, const std::string& body) {
    return fmt::format("HTTP {}: {}", status, body);
}

} // namespace

// The kind lets a caller tell a requested stop from a failed request.
Error cancelledError() {
    return Error("请求已取消", Error::Kind::Cancelled);
}

// Like the other options, returns a function that the constructor applies in the order given, so
// the later of two for the same setting wins.
ClientOption WithTimeout(std::chrono::milliseconds timeout) {
    return [timeout](ClientSettings& s) { s.timeout = timeout; };
}
ClientOption WithMaxRetries(int maxRetries) {
    return [maxRetries](ClientSettings& s) { s.maxRetries = maxRetries; };
}
ClientOption WithRetryDelay(std::chrono::milliseconds retryDelay) {
    return [retryDelay](ClientSettings& s) { s.retryDelay = retryDelay; };
}
ClientOption WithMaxBodyBytes(std::size_t maxBodyBytes) {
    return [maxBodyBytes](ClientSettings& s) { s.maxBodyBytes = maxBodyBytes; };
}
// Zero turns the check for stalled transfers off.
ClientOption WithStallTimeout(std::chrono::seconds stallTimeout) {
    return [stallTimeout](ClientSettings& s) { s.stallTimeout = stallTimeout; };
}
// A 3xx answer then comes back as it is, and Do counts it as a success because its status is below
// 400.
ClientOption WithoutRedirects() {
    return [](ClientSettings& s) { s.followRedirects = false; };
}

ClientOption WithRetryAfterCap(std::chrono::milliseconds cap) {
    return [cap](ClientSettings& s) { s.retryAfterCap = cap; };
}
// Replaces the built-in wait between attempts. Returning false ends the retries as cancelled.
ClientOption WithPause(std::function<bool(std::stop_token, std::chrono::milliseconds)> pause) {
    return [pause = std::move(pause)](ClientSettings& s) { s.pause = pause; };
}
ClientOption WithHostLimiter(std::shared_ptr<HostLimiter> limiter) {
    return [limiter = std::move(limiter)](ClientSettings& s) { s.limiter = limiter; };
}

struct Client::Impl {
    ClientSettings settings;
    mutable ConnectionPool pool;
};

namespace {

// One exchange of an already checked request: the body goes to `sink`, the head of the final
// answer (after redirects) comes back.
std::expected<ResponseHead, AttemptFailure> attempt(const ClientSettings& settings,
                                                    ConnectionPool& pool, std::stop_token token,
                                                    const Request& req, BodySink& sink,
                                                    bool download) {
    // Held until attempt returns, so it covers the whole transfer but not the pauses between
    // retries. It counts for the origin of the request's address; a redirect to another host takes
    // no further slot.
    const auto slot =
        settings.limiter ? settings.limiter->acquire(token, originOf(req.url)) : std::nullopt;
    if (settings.limiter && !slot)
        return std::unexpected(AttemptFailure{cancelledError(), false});
    auto lease = pool.acquire();
    if (!lease)
        return std::unexpected(AttemptFailure{lease.error(), false});
    CURL* h = (*lease)->easy();
    // Clears the options left by the handle's last exchange but keeps its open connections, so
    // that reuse still saves a handshake.
    curl_easy_reset(h);

    const bool isPost = req.method == "POST";
    // An empty POST counts as having a body: no CURLOPT_POST is set below, so it is the POST
    // fields that make curl send a POST at all.
    const bool hasBody = isPost || !req.body.empty();
    auto headers = headerList(req, hasBody);
    if (!headers)
        return std::unexpected(AttemptFailure{headers.error(), false});

    // Starts out empty, so that a first character other than null shows later that curl wrote a
    // message.
    char errbuf[CURL_ERROR_SIZE] = {};
    Exchange ex{h, &sink, {}, false};
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Without this, abandoning a transfer while a name is being resolved waits for the resolver
    // thread, so a stop would not end the call at once. The thread is left to finish alone.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // checkUrl has seen only the first address; this keeps a redirect from leading to another
    // protocol such as FTP.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, settings.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, maxRedirects);
    // Limits the whole exchange, from name lookup to the last body byte, and starts afresh with
    // each attempt. Zero means no limit to curl.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(settings.timeout.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers->get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    if (settings.stallTimeout.count() > 0) {
        // Gives up when the transfer stays below one byte a second for stallTimeout, so a slow
        // download that still moves is left running.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(settings.stallTimeout.count()));
    }
    if (download)
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, downloadBufferBytes);
    if (req.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
        // Makes curl send HEAD and not wait for a body that will not come.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (!isPost) {
        // Changes only the word on the request line; a PUT with a body still travels by way of the
        // POST fields below.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    if (hasBody) {
        // Set as POST fields so that 301/302/303 redirects turn into a GET, as browsers do; the
        // custom method above still wins for other methods.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
        // curl does not copy these bytes, so req.body has to stay unchanged until perform returns.
        // The size is given separately because the body may contain null bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    }

    const auto outcome = (*lease)->perform(token);
    // Keep no pointer into this frame in a handle that goes back to the pool.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);

    // The order of these checks matters: a stop outranks everything, and a sink that refused data
    // has made curl fail too, so its reason has to be looked at before curl's error.
    if (outcome.cancelled)
        return std::unexpected(AttemptFailure{cancelledError(), false});
    if (sink.failure)
        return std::unexpected(AttemptFailure{*sink.failure, sink.transient});
    if (!outcome.multiError.empty() || outcome.code != CURLE_OK) {
        // The most specific text wins: the multi error, then curl's message for this transfer,
        // then the general text for the code.
        std::string detail = !outcome.multiError.empty() ? outcome.multiError
                             : errbuf[0] != '\0'         ? std::string(errbuf)
                                                 : std::string(curl_easy_strerror(outcome.code));
        // Marked transient, so Do tries again; failed lookups, refused connections and timeouts
        // end here. curl's text can quote the address, so it is scrubbed as well.
        return std::unexpected(
            AttemptFailure{Error(fmt::format("{} {}: {}", req.method, redactUrl(req.url),
                                             scrubUrlSecrets(std::move(detail), req.url))),
                           true});
    }
    // An answer without a body, such as one to HEAD, never reached onBody, so the sink meets its
    // head here and can still refuse it.
    if (!beginBody(ex))
        return std::unexpected(
            AttemptFailure{sink.failure.value_or(Error("响应被拒绝")), sink.transient});
    return std::move(ex.head);
}

} // namespace

Client::Client(std::initializer_list<ClientOption> options) : impl_(std::make_unique<Impl>()) {
    // An empty option is skipped, as calling it would throw.
    for (const auto& option : options)
        if (option)
            option(impl_->settings);
}

// Defined after Impl, whose complete type is needed to destroy it. A client that has been moved
// from holds no Impl and may only be assigned to or destroyed.
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

const ClientSettings& Client::settings() const {
    return impl_->settings;
}

// Gives the body for a status below 400. Transient failures, 5xx answers and a 429 or 503 with
// Retry-After are tried again; other 4xx answers fail at once, including a 429 without that
// header.
Result<std::string> Client::Do(std::stop_token token, const Request& request) const {
    if (auto st = checkRequest(request); !st)
        return fail(st.error());
    const auto& s = impl_->settings;
    Error last;
    std::optional<std::chrono::milliseconds> asked;
    // With maxRetries at 3, i runs from 0 to 3, which makes four attempts; a negative setting
    // still makes one.
    for (int i = 0; i <= std::max(0, s.maxRetries); ++i) {
        // The back-off grows by one retryDelay each time: at 500 ms the waits are 500, 1000 and
        // 1500 ms. A pause the server asked for replaces it.
        if (i > 0 && !pauseFor(s, token, asked.value_or(i * s.retryDelay)))
            return fail(cancelledError());
        // A server's pause holds for one retry only.
        asked.reset();
        // New for each attempt, so that bytes from a broken answer do not end up in front of the
        // next one.
        MemorySink sink(s.maxBodyBytes);
        const auto head = attempt(impl_->settings, impl_->pool, token, request, sink, false);
        if (!head) {
            if (!head.error().transient)
                return fail(head.error().error);
            last = head.error().error;
            continue;
        }
        const long status = head->status;
        // Comes before the 4xx test, which would otherwise end the loop on a 429.
        if (const auto retry = askedRetry(s, *head)) {
            asked = retry->pause;
            // The limiter is told as well, since other requests to the same origin may share it.
            if (s.limiter && retry->pause)
                s.limiter->hold(originOf(request.url), *retry->pause);
            last = Error(statusText(status, sink.body));
            continue;
        }
        if (status >= 400 && status < 500)
            return fail(statusText(status, sink.body));
        if (status < 400)
            return std::move(sink.body);
        last = Error(statusText(status, sink.body));
    }
    // Reached when the last permitted attempt failed in a way worth retrying; last holds that
    // attempt's reason.
    return fail(last.wrap("超过最大重试次数"));
}

// Makes one attempt and takes any status as a result: a 404 comes back as a Response, and an error
// means that no complete answer was received.
Result<Response> Client::Send(std::stop_token token, const Request& request) const {
    if (auto st = checkRequest(request); !st)
        return fail(st.error());
    MemorySink sink(impl_->settings.maxBodyBytes);
    const auto head = attempt(impl_->settings, impl_->pool, token, request, sink, false);
    if (!head)
        return fail(head.error().error);
    return Response{head->status, std::move(sink.body)};
}

std::expected<ResponseHead, StreamFailure>
Client::Stream(std::stop_token token, const Request& request, BodySink& sink) const {
    // Not transient, because the same request would be refused again. The caller can use this flag
    // to decide on retries, as Stream makes none.
    if (auto st = checkRequest(request); !st)
        return std::unexpected(StreamFailure{st.error(), false});
    return attempt(impl_->settings, impl_->pool, token, request, sink, true);
}

Result<std::string> Client::Get(std::stop_token token, const std::string& url,
                                const Headers& headers) const {
    return Do(token, Request{"GET", url, headers, {}});
}

Result<std::string> Client::PostJSON(std::stop_token token, const std::string& url,
                                     const boost::json::value& body, const Headers& headers) const {
    Request req{"POST", url, {{"Content-Type", "application/json"}}, boost::json::serialize(body)};
    // The caller's headers are applied on top of the default Content-Type.
    for (const auto& [name, value] : headers)
        setHeader(req.headers, name, value);
    return Do(token, req);
}

Result<std::string> Client::PostMultipart(std::stop_token token, const std::string& url,
                                          const std::vector<FormField>& fields,
                                          const Headers& headers,
                                          const std::vector<FormFile>& files) const {
    // The content type comes with the body because it names the boundary that separates the parts.
    // The form is built in memory, so Do can send the same bytes again on a retry.
    auto form = buildMultipart(fields, files);
    if (!form)
        return fail(form.error());
    Request req{"POST", url, {{"Content-Type", form->contentType}}, std::move(form->body)};
    for (const auto& [name, value] : headers)
        setHeader(req.headers, name, value);
    return Do(token, req);
}

Result<std::int64_t> Client::DownloadFile(std::stop_token token, const std::string& url,
                                          const Headers& headers, const std::filesystem::path& path,
                                          const DownloadLimit& limit) const {
    const Request req{"GET", url, headers, {}};
    if (auto st = checkRequest(req); !st)
        return fail(st.error());
    // Created after the check, so a refused request does not get as far as the file.
    FileSink sink(path, limit);
    const auto head = attempt(impl_->settings, impl_->pool, token, req, sink, true);
    if (!head)
        return fail(head.error().error);
    // attempt treats a 404 as a completed exchange, so commit is given the status along with the
    // finished transfer. After a failed attempt commit is not called.
    return sink.commit(head->status);
}

Client NewClient(std::initializer_list<ClientOption> options) {
    return Client(options);
}

} // namespace reelvane::httputil
