/*
 * Keeps the query, fragment and user information of a URL out of other text. Both public functions
 * share splitSecrets, whose views point into the caller's URL: redactUrl cuts by their position,
 * scrubUrlSecrets searches a message for their content.
 */
#include "httputil/url_redact.h"

namespace reelvane::httputil {

namespace {

struct UrlParts {
    std::string_view userinfo; // "user:pass" without the '@'
    std::string_view secret;   // query and fragment, from the first '?' or '#'
};

UrlParts splitSecrets(std::string_view url) {
    UrlParts parts;
    const auto cut = url.find_first_of("?#");
    if (cut != std::string_view::npos)
        parts.secret = url.substr(cut);
    // Searched without the query, so a "://" or '@' in there is not taken for part of the
    // authority.
    const auto head = url.substr(0, cut);
    const auto scheme = head.find("://");
    const auto authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto authorityEnd = head.find('/', authorityStart);
    const auto authority = head.substr(authorityStart, authorityEnd == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : authorityEnd - authorityStart);
    // The last '@' counts, so "u:p@ss@host" yields all of "u:p@ss".
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos)
        parts.userinfo = authority.substr(0, at);
    return parts;
}

void eraseAll(std::string& text, std::string_view what) {
    // An empty text is found at every position, and the loop below would never end.
    if (what.empty())
        return;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos))
        text.erase(pos, what.size());
}

} // namespace

std::string redactUrl(std::string_view url) {
    const auto parts = splitSecrets(url);
    std::string out(url.substr(0, url.size() - parts.secret.size()));
    // The views share the URL's storage, so the pointer difference is the offset; the extra 1
    // takes the '@'.
    if (!parts.userinfo.empty())
        out.erase(std::size_t(parts.userinfo.data() - url.data()), parts.userinfo.size() + 1);
    return out;
}

std::string scrubUrlSecrets(std::string text, std::string_view url) {
    const auto parts = splitSecrets(url);
    // The query without its '?' as well, in case a message quotes only that.
    eraseAll(text, parts.secret);
    // Runs after the full form, as the other order would leave the '?' behind.
    if (parts.secret.size() > 1)
        eraseAll(text, parts.secret.substr(1));
    eraseAll(text, parts.userinfo);
    return text;
}

} // namespace reelvane::httputil
