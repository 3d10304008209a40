#pragma once

#include "api/http_types.h"
#include "api/pages/embedded_pages.h"

#include <optional>
#include <span>
#include <string_view>

namespace reelvane::api::pages {

// Answers GET and HEAD for the built pages held in memory: "/" is index.html, a route such as
// "/tasks" is tasks.html or tasks/index.html, any other path names a file exactly. Chooses the
// brotli, gzip or plain form from Accept-Encoding, answers If-None-Match with 304, and lets
// browsers keep the content-hashed files under /assets/ for good while HTML is checked every time.
class PageServer {
public:
    explicit PageServer(std::span<const EmbeddedFile> files);

    // The answer for the request's path, or none when no built file has that path.
    std::optional<Response> serve(const Request& req) const;
    // True when `path` names a built file or route.
    bool has(std::string_view path) const;
    // The 404 answer carrying the site's not-found page, for a GET or HEAD that accepts HTML;
    // none otherwise, or when the site has no such page.
    std::optional<Response> notFoundPage(const Request& req) const;

private:
    const EmbeddedFile* find(std::string_view path) const;
    const EmbeddedFile* fileAt(std::string_view relative) const;
    Response answer(const Request& req, const EmbeddedFile& file, int status) const;

    std::span<const EmbeddedFile> files_;
    const EmbeddedFile* notFound_ = nullptr;
};

// "text/html; charset=utf-8" for "index.html"; "application/octet-stream" for what we do not know.
std::string_view pageContentType(std::string_view path);

} // namespace reelvane::api::pages
