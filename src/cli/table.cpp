/*
 * Lays out UTF-8 text by terminal columns instead of bytes. charWidth rates one code point,
 * displayWidth adds the ratings up, and fitWidth uses both to cut a text. Table only stores rows
 * until render, which cuts the cells first and takes the column widths from the cut text, so one
 * long cell cannot stretch its column past the limit.
 */
#include "cli/table.h"

#include "support/utf8.h"

#include <algorithm>

namespace reelvane::cli {

namespace {

// Two columns for the listed ranges, among them CJK, Hangul, fullwidth forms and emoji, and one
// for the rest: U+4E2D lies between 0x2E80 and 0xA4CF and gives 2, 'a' gives 1.
std::size_t charWidth(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    // The loop has no step of its own: utf8::decode moves pos past what it read.
    for (std::size_t pos = 0; pos < text.size();)
        width += charWidth(utf8::decode(text, pos));
    return width;
}

// Six letters "abcdef" at width 4 leave room 3 and give "abc…". A wide character is never split:
// "中文字" (6 columns) at width 4 also has room 3, takes "中" (2), finds that "文" would reach 4, and
// returns "中…", 3 columns wide.
std::string fitWidth(std::string_view text, std::size_t width) {
    // Room for the ellipsis is kept only when the text does not fit.
    const std::size_t room = displayWidth(text) <= width ? width : (width > 0 ? width - 1 : 0);
    std::string out;
    std::size_t used = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = utf8::decode(text, pos);
        // A raw line break or tab would throw the table's alignment off. The space counts one
        // column, as these characters did in displayWidth, so the room worked out above still
        // holds.
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        const std::size_t w = charWidth(c);
        if (used + w > room) {
            out += "…";
            return out;
        }
        // Undecodable input is written as U+FFFD, the replacement character.
        if (c == utf8::kInvalid)
            c = 0xFFFD;
        utf8::append(out, c);
        used += w;
    }
    return out;
}

Table::Table(std::vector<std::string> header) {
    // The header is simply row 0, so it is cut and measured like the others.
    rows_.push_back(std::move(header));
}

void Table::add(std::vector<std::string> row) {
    rows_.push_back(std::move(row));
}

std::string Table::render(std::size_t maxCell) const {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        auto& fitted = cells.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            fitted.push_back(fitWidth(row[i], maxCell));
            // Rows may differ in length; a column is added when the first row reaches it.
            if (widths.size() <= i)
                widths.push_back(0);
            widths[i] = std::max(widths[i], displayWidth(fitted.back()));
        }
    }
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The last cell gets no padding, so lines do not end in filler spaces. In a column 6
            // wide, "中文" (4) gets 6 - 4 + 2 = 4 spaces. The subtraction cannot wrap, as widths[i]
            // is the maximum over these same cells.
            if (i + 1 < row.size())
                line.append(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace reelvane::cli
