#pragma once

#include "cli/exit_codes.h"
#include "httputil/client.h"

#include <boost/json/value.hpp>

#include <filesystem>
#include <string>

namespace reelvane::cli {

// Where the program answers and the access key to show it.
struct Endpoint {
    std::string url; // without a trailing slash
    std::string key;
};

// The address of the program of the usual folder: http://localhost:<server_port of its
// config.yaml>, port 8080 when the file or the setting is missing.
std::string defaultUrl();

// True when `url` can be the program's address: http or https with a host.
bool isProgramAddress(std::string_view url);

// Calls to the local API. A program that does not answer is kUnreachable; an answer of 400 and
// above is kFailed with the answer's own error text.
class ApiClient {
public:
    explicit ApiClient(Endpoint endpoint);

    const Endpoint& endpoint() const { return endpoint_; }

    Outcome<boost::json::value> get(const std::string& path) const;
    Outcome<boost::json::value> post(const std::string& path, const boost::json::value& body) const;
    // The raw body of a GET (the CSV report).
    Outcome<std::string> getText(const std::string& path) const;
    // Stores the file the program serves at `path` in `target`.
    Outcome<std::int64_t> download(const std::string& path,
                                   const std::filesystem::path& target) const;

private:
    Outcome<std::string> send(const std::string& method, const std::string& path,
                              std::string body) const;
    Outcome<boost::json::value> json(const std::string& method, const std::string& path,
                                     std::string body) const;

    Endpoint endpoint_;
    httputil::Client client_;
};

} // namespace reelvane::cli
