#pragma once

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The local API's own view of an HTTP exchange. Handlers see only these types; the server turns
// them into wire messages, so nothing above the server needs the HTTP library's headers.
namespace reelvane::api {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method; // "GET", "POST", ... as received
    std::string target; // path and query as received
    std::string path;   // the path, percent-decoded
    std::string query;  // the raw query, without "?"
    HeaderList headers; // in the order received
    std::string body;
    std::string remoteAddress;                              // "127.0.0.1:54321"
    std::map<std::string, std::string, std::less<>> params; // path parameters, e.g. "id"
    std::string apiKey;    // set by the access-key check for routes under /api
    std::stop_token token; // stops when the server shuts down or the client goes away

    // The first value of a header (names compared without case), or empty.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // The first value of a query parameter (decoded); none when absent.
    std::optional<std::string> queryParam(std::string_view name) const;
    std::string param(std::string_view name) const;
};

// A file to send as the body (static folders): the server streams the byte range from disk.
struct FileBody {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A body made while it is sent (a report of any size). The server asks for each piece on a
// handler thread once the one before is written, so a slow reader holds one piece at a time, and
// asks no more once the reader has gone.
class BodyStream {
public:
    virtual ~BodyStream() = default;
    // The next piece; empty at the end. An error ends the answer where it stands.
    virtual std::expected<std::string, std::string> next(std::stop_token token) = 0;
};

struct Response {
    int status = 200;
    HeaderList headers;
    std::string body;
    std::optional<FileBody> file;
    // Sent after `body` with chunked transfer (an HTTP/1.0 reader gets it up to the close).
    std::shared_ptr<BodyStream> stream;
    // Set by the WebSocket route: the server hands the connection over instead of answering.
    bool upgradeToWebSocket = false;

    void setHeader(std::string name, std::string value);

    // `value` as compact JSON, "application/json; charset=utf-8".
    static Response json(int status, const boost::json::value& value);
    // {"success":false,"error":text}
    static Response error(int status, std::string_view text);
    // {"success":true,"message":text}
    static Response message(std::string_view text);
    static Response text(int status, std::string body,
                         std::string contentType = "text/plain; charset=utf-8");
};

using Handler = std::function<Response(Request&)>;

} // namespace reelvane::api
