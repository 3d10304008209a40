#include "repository/prompt_search.h"

#include "database/gram_tokenizer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace reelvane::repository::task_sql {

using database::Connection;

namespace {

// A LIKE pattern finding the text anywhere, its wildcards and the escape character literal.
std::string likeContains(std::string_view text) {
    std::string out = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "%";
}

// A quoted FTS5 string: every character literal, operators included.
std::string ftsString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Each pair in the query is a walk over the rows that hold it: the rare pairs of a text narrow its
// rows down about as far as all of them would, at a fraction of the cost. A pair found in this
// many rows or more counts as common.
constexpr int kCommonPair = 32768;
// The least number of pairs in the query, the rarest first.
constexpr std::size_t kPairsUsed = 3;
// Pairs looked at, for a text longer than this.
constexpr std::size_t kPairsProbed = 16;

// In how many rows the index finds `token`, counted up to kCommonPair.
Result<int> rowsWithToken(Connection& conn, const std::string& token) {
    auto st = conn.prepare(
        "SELECT count(*) FROM (SELECT 1 FROM tasks_fts WHERE tasks_fts MATCH ? LIMIT ?)");
    if (!st)
        return fail(st.error());
    st->bindText(1, ftsString(token)).bindInt(2, kCommonPair);
    auto row = st->step();
    if (!row)
        return fail(row.error());
    return int(st->columnInt(0));
}

// One or two characters are one token of the index, found exactly. A longer text is narrowed
// down to the rows holding its rarest pairs, and LIKE decides.
Result<IndexedSearch> indexedSearch(Connection& conn, std::string_view text) {
    const auto chars = database::gramCharacters(text);
    if (chars.size() <= 2) {
        std::string token;
        for (const auto& c : chars)
            token += c;
        return IndexedSearch{ftsString(token), std::nullopt};
    }
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        std::string pair = chars[i] + chars[i + 1];
        if (std::ranges::find(pairs, pair) == pairs.end())
            pairs.push_back(std::move(pair));
    }
    if (pairs.size() > kPairsProbed) {
        // Spread over the whole text, its first and last pair included.
        std::vector<std::string> spread;
        for (std::size_t i = 0; i < kPairsProbed; ++i)
            spread.push_back(std::move(pairs[i * (pairs.size() - 1) / (kPairsProbed - 1)]));
        pairs = std::move(spread);
    }
    std::vector<std::pair<int, std::size_t>> rarity;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto rows = rowsWithToken(conn, pairs[i]);
        if (!rows)
            return fail(rows.error());
        // A pair in no row: nothing can match.
        if (*rows == 0)
            return IndexedSearch{ftsString(pairs[i]), std::nullopt};
        rarity.emplace_back(*rows, i);
    }
    std::ranges::sort(rarity);
    // Every rare pair (each is a short walk, and pairs of different words narrow the rows down
    // much further than either), and common ones only to make up the least number.
    std::size_t used = 0;
    while (used < rarity.size() && (used < kPairsUsed || rarity[used].first < kCommonPair))
        ++used;
    std::string match;
    for (std::size_t i = 0; i < used; ++i) {
        if (!match.empty())
            match += " AND ";
        match += ftsString(pairs[rarity[i].second]);
    }
    return IndexedSearch{std::move(match), likeContains(text)};
}

} // namespace

Result<std::optional<IndexedSearch>> planSearch(Connection& conn, std::string_view search,
                                                bool indexed) {
    if (!indexed)
        return std::optional<IndexedSearch>();
    auto via = indexedSearch(conn, search);
    if (!via)
        return fail(via.error());
    return std::optional<IndexedSearch>(std::move(*via));
}

std::string_view addSearch(Filter& f, std::string_view search, const IndexedSearch* via) {
    if (search.empty())
        return "tasks t";
    if (via) {
        f.add("f.tasks_fts MATCH ?", via->match);
        if (via->confirm)
            f.add("t.prompt LIKE ? ESCAPE '\\'", *via->confirm);
        return searchedTasks;
    }
    if (search.find('\0') != std::string_view::npos)
        f.add("instr(t.prompt, ?) > 0", search);
    else
        f.add("t.prompt LIKE ? ESCAPE '\\'", likeContains(search));
    return "tasks t";
}

} // namespace reelvane::repository::task_sql
