#include "database/gram_tokenizer.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>

namespace reelvane::database {

namespace {

// The payload bits of a lead byte at or above 0xC0, as SQLite's LIKE reads them.
constexpr std::array<unsigned char, 64> kLeadBits = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

// One character as LIKE reads it: a lead byte takes every continuation byte after it, a stray
// continuation byte stands for itself, and a sequence that is overlong, a surrogate or U+FFFE/F
// reads as U+FFFD. Equal values compare equal in LIKE whatever bytes they came from.
std::uint32_t readCharacter(std::string_view text, std::size_t& pos) {
    std::uint32_t c = static_cast<unsigned char>(text[pos++]);
    if (c < 0xC0)
        return c;
    c = kLeadBits[c - 0xC0];
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        c = (c << 6) + (0x3F & static_cast<unsigned char>(text[pos++]));
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    return c;
}

// A prefix-free form of every value: ASCII folded to lower case (LIKE ignores the case of ASCII
// letters only), UTF-8 for the rest, stretched to seven bytes for values UTF-8 cannot hold.
void appendToken(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    int tail = c < 0x800        ? 1
               : c < 0x10000    ? 2
               : c < 0x200000   ? 3
               : c < 0x4000000  ? 4
               : c < 0x80000000 ? 5
                                : 6;
    const unsigned char lead = tail == 6 ? 0xFE : static_cast<unsigned char>(0xFF00 >> (tail + 1));
    out += static_cast<char>(lead | (tail == 6 ? 0 : (c >> (6 * tail))));
    while (tail-- > 0)
        out += static_cast<char>(0x80 | ((c >> (6 * tail)) & 0x3F));
}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int length,
             TokenCallback token) {
    // Byte offsets are only read by highlighting functions, which the program does not use.
    const auto put = [&](const std::string& t) {
        return token(context, 0, t.data(), int(t.size()), 0, 0);
    };
    std::vector<std::string> chars = gramCharacters(std::string_view(text, std::size_t(length)));
    const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    if (query && chars.size() == 1)
        return put(chars.front());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (!query)
            if (int rc = put(chars[i]); rc != SQLITE_OK)
                return rc;
        if (i + 1 < chars.size())
            if (int rc = put(chars[i] + chars[i + 1]); rc != SQLITE_OK)
                return rc;
    }
    return SQLITE_OK;
}

// The tokenizer keeps no state: every instance is this one.
int create(void*, const char**, int, Fts5Tokenizer** out) {
    static int instance;
    *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer*) {}

Result<fts5_api*> fts5Of(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return fail(Error(sqlite3_errmsg(db)));
    }
    fts5_api* api = nullptr;
    sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(st);
    sqlite3_finalize(st);
    if (!api)
        return fail("no FTS5");
    return api;
}

} // namespace

std::vector<std::string> gramCharacters(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] != '\0') {
        std::string token;
        appendToken(token, readCharacter(text, pos));
        out.push_back(std::move(token));
    }
    return out;
}

Status registerGramTokenizer(sqlite3* db) {
    auto api = fts5Of(db);
    if (!api)
        return fail(api.error());
    fts5_tokenizer methods{create, destroy, tokenize};
    const std::string name(kGramTokenizer);
    if (int rc = (*api)->xCreateTokenizer(*api, name.c_str(), nullptr, &methods, nullptr);
        rc != SQLITE_OK)
        return fail(Error(sqlite3_errstr(rc)));
    return {};
}

} // namespace reelvane::database
