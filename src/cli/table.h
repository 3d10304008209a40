#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reelvane::cli {

// Columns of text for a terminal, aligned by their width on screen (CJK characters take two).
class Table {
public:
    explicit Table(std::vector<std::string> header);
    void add(std::vector<std::string> row);
    // The header, then every row; cells beyond `maxCell` columns are cut with "…".
    std::string render(std::size_t maxCell = 48) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

// Columns `text` takes on a terminal.
std::size_t displayWidth(std::string_view text);

// `text` cut to at most `width` columns, ending in "…" when cut; line breaks become spaces.
std::string fitWidth(std::string_view text, std::size_t width);

} // namespace reelvane::cli
