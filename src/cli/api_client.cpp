/*
 * Carries the command line's requests to the program's HTTP API and turns the answers into text, a
 * JSON object or a stored file. get and post go through json, which adds parsing to send; getText
 * uses send alone, and download has a path of its own through the HTTP client. In send, a request
 * without an answer gives kUnreachable and a status of 400 or more gives kFailed, so callers can
 * tell the two apart.
 */
#include "cli/api_client.h"

#include "config/config.h"
#include "config/file_ops.h"
#include "config/paths.h"

#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <filesystem>

namespace reelvane::cli {

namespace {

constexpr int kDefaultPort = 8080;
constexpr auto kTimeout = std::chrono::seconds(60);

// The text of an error answer: its "error" (or "message") field, else the body itself.
std::string answerError(long status, const std::string& body) {
    // Parsing with an error code does not throw, so a plain-text body simply falls through to the
    // cases below.
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(body, ec);
    if (!ec && parsed.is_object()) {
        // "error" wins over "message", but a value that is not a string is passed over: status 503
        // with {"error": 5, "message": "busy"} gives "HTTP 503: busy".
        for (const char* key : {"error", "message"}) {
            if (const auto* text = parsed.as_object().if_contains(key); text && text->is_string())
                return fmt::format("HTTP {}: {}", status, std::string(text->as_string()));
        }
    }
    if (status == 401)
        return "HTTP 401: 访问密钥无效或缺失（--key 或 REELVANE_KEY）";
    return body.empty() ? fmt::format("HTTP {}", status) : fmt::format("HTTP {}: {}", status, body);
}

} // namespace

std::string defaultUrl() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto folder = config::programFolderFor("", ec ? "" : exe.parent_path().string());
    // Kept when the settings file cannot be read or parsed, or holds no port above 0.
    int port = kDefaultPort;
    if (auto text =
            config::readWholeFile((std::filesystem::path(folder.path) / "config.yaml").string())) {
        if (auto cfg = config::fromYaml(*text); cfg && cfg->ServerPort > 0)
            port = cfg->ServerPort;
    }
    return fmt::format("http://localhost:{}", port);
}

bool isProgramAddress(std::string_view url) {
    // The scheme is required: "localhost:8080" is refused because "localhost" is then read as the
    // scheme.
    const auto parsed = boost::urls::parse_uri(url);
    return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https") &&
           !parsed->host().empty();
}

ApiClient::ApiClient(Endpoint endpoint)
    : endpoint_(std::move(endpoint)),
      client_({httputil::WithMaxRetries(0), httputil::WithTimeout(kTimeout)}) {
    while (endpoint_.url.ends_with('/'))
        endpoint_.url.pop_back();
}

Outcome<std::string> ApiClient::send(const std::string& method, const std::string& path,
                                     std::string body) const {
    httputil::Request request;
    request.method = method;
    request.url = endpoint_.url + path;
    request.body = std::move(body);
    if (!endpoint_.key.empty())
        request.headers["X-API-Key"] = endpoint_.key;
    if (method == "POST")
        request.headers["Content-Type"] = "application/json";
    auto answer = client_.Send({}, request);
    if (!answer)
        return failWith(kUnreachable,
                        fmt::format("无法连接 {}: {}", endpoint_.url, answer.error().text));
    if (answer->status >= 400)
        return failWith(kFailed, answerError(answer->status, answer->body));
    return std::move(answer->body);
}

Outcome<boost::json::value> ApiClient::json(const std::string& method, const std::string& path,
                                            std::string body) const {
    auto answer = TRY(send(method, path, std::move(body)));
    boost::system::error_code ec;
    auto parsed = boost::json::parse(answer, ec);
    // Every route it calls answers an object; anything else is some other program at the address.
    if (ec || !parsed.is_object())
        return failWith(kFailed, fmt::format("{} 的回答不是 JSON 对象", path));
    return parsed;
}

Outcome<boost::json::value> ApiClient::get(const std::string& path) const {
    return json("GET", path, {});
}

Outcome<boost::json::value> ApiClient::post(const std::string& path,
                                            const boost::json::value& body) const {
    return json("POST", path, boost::json::serialize(body));
}

Outcome<std::string> ApiClient::getText(const std::string& path) const {
    return send("GET", path, {});
}

Outcome<std::int64_t> ApiClient::download(const std::string& path,
                                          const std::filesystem::path& target) const {
    httputil::Headers headers;
    if (!endpoint_.key.empty())
        headers["X-API-Key"] = endpoint_.key;
    // Bypasses send, so the key header is set again above and each failure, a lost connection
    // included, is reported as kFailed.
    auto stored = client_.DownloadFile({}, endpoint_.url + path, headers, target);
    if (!stored)
        return failWith(kFailed, fmt::format("下载 {} 失败: {}", path, stored.error().text));
    return *stored;
}

} // namespace reelvane::cli
