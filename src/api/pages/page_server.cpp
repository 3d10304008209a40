/*
 * Finds a built file for a request path and turns it into a response. Both public answers end in
 * answer(): serve reaches it through find and fileAt with status 200, notFoundPage with the 404
 * file looked up once in the constructor. An empty optional leaves the answer to the caller, which
 * in the router means trying the next possibility. The file list must be sorted by path and
 * outlive the server, since it is searched by halving and only a span and a pointer into it are
 * kept.
 */
#include "api/pages/page_server.h"

#include "api/pages/negotiation.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace reelvane::api::pages {

namespace {

constexpr std::string_view kNotFoundFile = "404.html";
constexpr std::string_view kHashedPrefix = "assets/";
constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";

bool isGetOrHead(const Request& req) {
    return req.method == "GET" || req.method == "HEAD";
}

} // namespace

std::string_view pageContentType(std::string_view path) {
    struct Entry {
        std::string_view ext, type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".avif", "image/avif"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
    };
    // The directory part goes first, so that a dot in a folder name is not taken for an extension:
    // "v1.2/readme" has none, while "app.min.js" gives ".js".
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "application/octet-stream";
    const std::string_view ext = name.substr(dot);
    for (const auto& e : kTypes)
        if (std::ranges::equal(e.ext, ext, [](char a, char b) {
                // Only the file's side is lowered, because the table is written in lower case; a
                // new entry must be too.
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return e.type;
    return "application/octet-stream";
}

PageServer::PageServer(std::span<const EmbeddedFile> files) : files_(files) {
    notFound_ = fileAt(kNotFoundFile);
}

const EmbeddedFile* PageServer::fileAt(std::string_view relative) const {
    const auto it = std::ranges::lower_bound(files_, relative, {}, &EmbeddedFile::path);
    // lower_bound stops at the first path not less than the wanted one, which may be a different
    // file or the end.
    return it != files_.end() && it->path == relative ? &*it : nullptr;
}

const EmbeddedFile* PageServer::find(std::string_view path) const {
    if (!path.starts_with('/'))
        return nullptr;
    const std::string_view rel = path.substr(1);
    if (rel.empty())
        return fileAt("index.html");
    // "/tasks/" is redirected to "/tasks" by the router; the not-found page is never a route.
    if (rel.ends_with('/') || rel == kNotFoundFile || rel == "404")
        return nullptr;
    // For "/tasks" the tries are "tasks", "tasks.html" and "tasks/index.html", and the first one
    // present wins.
    if (const EmbeddedFile* exact = fileAt(rel))
        return exact;
    if (const EmbeddedFile* page = fileAt(std::string(rel) + ".html"))
        return page;
    return fileAt(std::string(rel) + "/index.html");
}

bool PageServer::has(std::string_view path) const {
    return find(path) != nullptr;
}

std::optional<Response> PageServer::serve(const Request& req) const {
    if (!isGetOrHead(req))
        return std::nullopt;
    const EmbeddedFile* file = find(req.path);
    if (!file)
        return std::nullopt;
    return answer(req, *file, 200);
}

std::optional<Response> PageServer::notFoundPage(const Request& req) const {
    if (!notFound_ || !isGetOrHead(req) || !acceptsHtml(req.header("Accept")))
        return std::nullopt;
    return answer(req, *notFound_, 404);
}

Response PageServer::answer(const Request& req, const EmbeddedFile& file, int status) const {
    const Coding coding =
        chooseCoding(req.header("Accept-Encoding"), !file.gzip.empty(), !file.brotli.empty());
    std::string_view body = file.plain;
    // Each form needs its own tag, since their bytes differ: hash h1 gives "h1-br", "h1-gz" or
    // plain "h1", each in quotes. The closing quote is added after the switch.
    std::string etag = "\"" + std::string(file.hash);
    Response res;
    res.status = status;
    switch (coding) {
    case Coding::Brotli:
        body = file.brotli;
        etag += "-br";
        break;
    case Coding::Gzip:
        body = file.gzip;
        etag += "-gz";
        break;
    case Coding::Identity:
        break;
    }
    etag += "\"";
    const bool hashedName = file.path.starts_with(kHashedPrefix);
    // Set before the 304 return below, so that answer carries them too. "no-cache" lets a browser
    // keep the file but makes it ask again before each use.
    res.headers = {{"Vary", "Accept-Encoding"},
                   {"Cache-Control", std::string(hashedName ? kImmutable : "no-cache")}};
    // The 404 page stands for a missing resource: it has no validator of its own.
    if (status == 200) {
        res.headers.emplace_back("ETag", etag);
        if (noneMatchHits(req.header("If-None-Match"), etag)) {
            res.status = 304;
            return res;
        }
    }
    res.headers.emplace_back("Content-Type", std::string(pageContentType(file.path)));
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (coding != Coding::Identity)
        res.headers.emplace_back("Content-Encoding", coding == Coding::Brotli ? "br" : "gzip");
    // Filled for HEAD as well: the server takes the length from the body, then drops it before
    // sending.
    res.body.assign(body);
    return res;
}

} // namespace reelvane::api::pages
