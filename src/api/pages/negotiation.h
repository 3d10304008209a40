#pragma once

#include <string_view>

// The two conditional parts of serving a built file: which stored form the client can take, and
// whether the copy it holds is still the current one.
namespace reelvane::api::pages {

enum class Coding { Identity, Gzip, Brotli };

// The best stored form for an Accept-Encoding header: brotli, then gzip, then the plain file.
// A coding is acceptable when named (or covered by "*") with a q-value above zero.
Coding chooseCoding(std::string_view acceptEncoding, bool haveGzip, bool haveBrotli);

// If-None-Match against our entity tag, with the weak comparison that header calls for.
bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag);

// True when an Accept header names text/html (the client is a browser asking for a page).
bool acceptsHtml(std::string_view accept);

} // namespace reelvane::api::pages
