/*
 * Takes a multipart/form-data body apart. The boundary in the content type gives the delimiter,
 * the body is cut wherever it occurs at the start of a line, and each piece is split into headers
 * and data. One malformed piece fails the whole parse, so callers never get a partial list.
 */
#include "mock-gateway/multipart_form.h"

#include <algorithm>
#include <cctype>

namespace reelvane::mockgateway {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The parameter is unsigned because tolower is undefined for negative values other than EOF,
    // which a plain char above 127 may become.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The value of `key=` in a header value made of ";"-separated parameters, unquoted.
std::optional<std::string> parameter(std::string_view value, std::string_view key) {
    std::size_t pos = 0;
    while (pos < value.size()) {
        std::size_t end = value.find(';', pos);
        if (end == std::string_view::npos)
            end = value.size();
        std::string_view item = trim(value.substr(pos, end - pos));
        // After the last item this is one past the size, which ends the loop.
        pos = end + 1;
        const auto eq = item.find('=');
        // Items without '=', such as the leading "form-data", are passed over. Only the item's
        // name is lowered, so `key` must be given in lower case.
        if (eq == std::string_view::npos || lower(trim(item.substr(0, eq))) != key)
            continue;
        std::string_view v = trim(item.substr(eq + 1));
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return std::nullopt;
}

std::optional<FormPart> parsePart(std::string_view raw) {
    const auto headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string_view::npos)
        return std::nullopt;
    FormPart part;
    // The first blank line ends the headers; later ones belong to the data, which is kept byte for
    // byte.
    part.data = std::string(raw.substr(headEnd + 4));
    std::string_view head = raw.substr(0, headEnd);
    while (!head.empty()) {
        auto lineEnd = head.find("\r\n");
        // The last header line has no line break left, so lineEnd is npos and substr takes the
        // rest.
        std::string_view line = head.substr(0, lineEnd);
        head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-type") {
            part.contentType = std::string(value);
        } else if (name == "content-disposition") {
            part.name = parameter(value, "name").value_or("");
            part.fileName = parameter(value, "filename").value_or("");
        }
    }
    return part;
}

} // namespace

std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType,
                                                    std::string_view body) {
    if (!lower(contentType).starts_with("multipart/form-data"))
        return std::nullopt;
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->empty())
        return std::nullopt;
    const std::string delimiter = "--" + *boundary;

    // Text ahead of the first delimiter is skipped.
    auto pos = body.find(delimiter);
    if (pos == std::string_view::npos)
        return std::nullopt;
    std::vector<FormPart> parts;
    while (true) {
        // Each turn starts with `pos` on a delimiter. What follows decides: "--" ends the form, a
        // line break opens a part.
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--")
            return parts;
        // This also catches a body that stops right after the delimiter, where substr gives an
        // empty view.
        if (body.substr(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for as
        // well and stays out of the part's data.
        const auto next = body.find("\r\n" + delimiter, pos);
        if (next == std::string_view::npos)
            return std::nullopt;
        auto part = parsePart(body.substr(pos, next - pos));
        if (!part)
            return std::nullopt;
        parts.push_back(std::move(*part));
        // Steps over that line break only, to stand on the delimiter again.
        pos = next + 2;
    }
}

const FormPart* findPart(const std::vector<FormPart>& parts, std::string_view name) {
    const auto it = std::ranges::find(parts, name, &FormPart::name);
    // Points into `parts`, so it is valid only while that vector lives unchanged.
    return it == parts.end() ? nullptr : &*it;
}

} // namespace reelvane::mockgateway
