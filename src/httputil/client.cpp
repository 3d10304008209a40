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
constexpr long downloadBufferBytes = 256 * 1024;
constexpr const char* userAgent = "reelvane";

// Why one attempt ended without a status. Only transport failures are worth another attempt.
struct AttemptFailure {
    Error error;
    bool retryable = false;
};

using SlistPtr = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

Status checkUrl(const std::string& url) {
    ensureCurlInitialised();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed)
        return fail("初始化 HTTP 客户端失败");
    if (auto rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK)
        return fail(fmt::format("无效的请求地址 {}: {}", redactUrl(url), curl_url_strerror(rc)));
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return fail(fmt::format("无效的请求地址 {}", redactUrl(url)));
    const std::string s = scheme;
    curl_free(scheme);
    if (s != "http" && s != "https")
        return fail(fmt::format("不支持的协议: {}", s));
    return {};
}

// Everything that can be refused before anything is sent.
Status checkRequest(const Request& req) {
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

size_t onBody(char* data, size_t size, size_t count, void* userdata) {
    auto* ctx = static_cast<std::pair<CURL*, BodySink*>*>(userdata);
    long status = 0;
    curl_easy_getinfo(ctx->first, CURLINFO_RESPONSE_CODE, &status);
    const size_t n = size * count;
    return ctx->second->write(status, std::string_view(data, n)) ? n : 0;
}

bool pauseFor(std::stop_token token, std::chrono::milliseconds delay) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, token, delay, [] { return false; });
    return !token.stop_requested();
}

std::string statusText(long status, const std::string& body) {
    return fmt::format("HTTP {}: {}", status, body);
}

} // namespace

Error cancelledError() {
    return Error("请求已取消", Error::Kind::Cancelled);
}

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

struct Client::Impl {
    ClientSettings settings;
    mutable ConnectionPool pool;
};

namespace {

// One exchange of an already checked request: the body goes to `sink`, the final status (after
// redirects) comes back.
std::expected<long, AttemptFailure> attempt(const ClientSettings& settings, ConnectionPool& pool,
                                            std::stop_token token, const Request& req,
                                            BodySink& sink, bool download) {
    auto lease = pool.acquire();
    if (!lease)
        return std::unexpected(AttemptFailure{lease.error(), false});
    CURL* h = (*lease)->easy();
    curl_easy_reset(h);

    const bool isPost = req.method == "POST";
    const bool hasBody = isPost || !req.body.empty();
    auto headers = headerList(req, hasBody);
    if (!headers)
        return std::unexpected(AttemptFailure{headers.error(), false});

    char errbuf[CURL_ERROR_SIZE] = {};
    std::pair<CURL*, BodySink*> ctx{h, &sink};
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Without this, abandoning a transfer while a name is being resolved waits for the resolver
    // thread, so a stop would not end the call at once. The thread is left to finish alone.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(settings.timeout.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers->get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ctx);
    if (download)
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, downloadBufferBytes);
    if (req.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (!isPost) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    if (hasBody) {
        // Set as POST fields so that 301/302/303 redirects turn into a GET, as browsers do; the
        // custom method above still wins for other methods.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    }

    const auto outcome = (*lease)->perform(token);
    // Keep no pointer into this frame in a handle that goes back to the pool.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);

    if (outcome.cancelled)
        return std::unexpected(AttemptFailure{cancelledError(), false});
    if (sink.failure)
        return std::unexpected(AttemptFailure{*sink.failure, false});
    if (!outcome.multiError.empty() || outcome.code != CURLE_OK) {
        std::string detail = !outcome.multiError.empty() ? outcome.multiError
                             : errbuf[0] != '\0'         ? std::string(errbuf)
                                                 : std::string(curl_easy_strerror(outcome.code));
        return std::unexpected(
            AttemptFailure{Error(fmt::format("{} {}: {}", req.method, redactUrl(req.url),
                                             scrubUrlSecrets(std::move(detail), req.url))),
                           true});
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace

Client::Client(std::initializer_list<ClientOption> options) : impl_(std::make_unique<Impl>()) {
    for (const auto& option : options)
        if (option)
            option(impl_->settings);
}

Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

const ClientSettings& Client::settings() const {
    return impl_->settings;
}

Result<std::string> Client::Do(std::stop_token token, const Request& request) const {
    if (auto st = checkRequest(request); !st)
        return fail(st.error());
    const auto& s = impl_->settings;
    Error last;
    for (int i = 0; i <= std::max(0, s.maxRetries); ++i) {
        if (i > 0 && !pauseFor(token, i * s.retryDelay))
            return fail(cancelledError());
        MemorySink sink(s.maxBodyBytes);
        const auto status = attempt(impl_->settings, impl_->pool, token, request, sink, false);
        if (!status) {
            if (!status.error().retryable)
                return fail(status.error().error);
            last = status.error().error;
            continue;
        }
        if (*status >= 400 && *status < 500)
            return fail(statusText(*status, sink.body));
        if (*status < 400)
            return std::move(sink.body);
        last = Error(statusText(*status, sink.body));
    }
    return fail(last.wrap("超过最大重试次数"));
}

Result<Response> Client::Send(std::stop_token token, const Request& request) const {
    if (auto st = checkRequest(request); !st)
        return fail(st.error());
    MemorySink sink(impl_->settings.maxBodyBytes);
    const auto status = attempt(impl_->settings, impl_->pool, token, request, sink, false);
    if (!status)
        return fail(status.error().error);
    return Response{*status, std::move(sink.body)};
}

Result<std::string> Client::Get(std::stop_token token, const std::string& url,
                                const Headers& headers) const {
    return Do(token, Request{"GET", url, headers, {}});
}

Result<std::string> Client::PostJSON(std::stop_token token, const std::string& url,
                                     const boost::json::value& body, const Headers& headers) const {
    Request req{"POST", url, {{"Content-Type", "application/json"}}, boost::json::serialize(body)};
    for (const auto& [name, value] : headers)
        setHeader(req.headers, name, value);
    return Do(token, req);
}

Result<std::string> Client::PostMultipart(std::stop_token token, const std::string& url,
                                          const std::vector<FormField>& fields,
                                          const Headers& headers,
                                          const std::vector<FormFile>& files) const {
    auto form = buildMultipart(fields, files);
    if (!form)
        return fail(form.error());
    Request req{"POST", url, {{"Content-Type", form->contentType}}, std::move(form->body)};
    for (const auto& [name, value] : headers)
        setHeader(req.headers, name, value);
    return Do(token, req);
}

Result<std::int64_t> Client::DownloadFile(std::stop_token token, const std::string& url,
                                          const Headers& headers,
                                          const std::filesystem::path& path) const {
    const Request req{"GET", url, headers, {}};
    if (auto st = checkRequest(req); !st)
        return fail(st.error());
    FileSink sink(path);
    const auto status = attempt(impl_->settings, impl_->pool, token, req, sink, true);
    if (!status)
        return fail(status.error().error);
    return sink.commit(*status);
}

Client NewClient(std::initializer_list<ClientOption> options) {
    return Client(options);
}

} // namespace reelvane::httputil
