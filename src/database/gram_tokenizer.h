#pragma once

#include "support/error.h"

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace reelvane::database {

// The name the prompt index's tokenizer is registered under.
inline constexpr std::string_view kGramTokenizer = "reelvane_grams";

// Registers on `db` the tokenizer of the prompt index. It cuts a text into characters as SQLite's
// LIKE reads them (the same UTF-8 decoding, malformed bytes included; the text ends at a NUL;
// ASCII letters folded to lower case) and gives, for each character, the character itself and the
// pair it starts with its successor. So any text of one or two characters that LIKE finds in a
// prompt is one token of that prompt, and a longer one has all its pairs among the prompt's tokens.
// A query string of one character is that character's token; a longer one gives its pairs.
// Fails when the SQLite library has no FTS5.
Status registerGramTokenizer(sqlite3* db);

// The characters of `text` as the tokenizer sees them, each as its token (the bytes of a
// one-character query string), stopping at a NUL.
std::vector<std::string> gramCharacters(std::string_view text);

} // namespace reelvane::database
