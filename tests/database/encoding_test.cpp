/*
 * Checks how list and JSON object columns are turned into database values and back. The encoders
 * are compared with exact Values; the decoders run over tables of column kind and raw text, where
 * a row names either the wanted value or the exact error text. For malformed JSON the expected
 * error is taken from Boost.JSON while the test runs, so the tables don't fix the library's
 * wording.
 */
#include "database/column_codec.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace reelvane;
using database::Bytes;
using database::ColumnKind;
using database::Value;
using List = std::vector<std::string>;

namespace {

// The text Boost.JSON gives for `text`: what a failed read must report.
std::string parserText(std::string_view text) {
    boost::system::error_code ec;
    // This overload reports a syntax error through ec instead of throwing; the parsed value is
    // dropped.
    boost::json::parse(text, ec);
    return ec.message();
}

} // namespace

TEST(StringArray, Encoding) {
    // An absent list and an empty one are stored alike, as [], so the difference is lost on
    // writing.
    EXPECT_EQ(database::encodeStringArray(std::nullopt), Value("[]"));
    EXPECT_EQ(database::encodeStringArray(List{}), Value("[]"));
    // A filled list becomes Bytes, unlike the empty one above.
    EXPECT_EQ(database::encodeStringArray(List{"a", "b"}), Value(Bytes{R"(["a","b"])"}));
    EXPECT_EQ(database::encodeStringArray(List{"引号\"", "/x"}),
              Value(Bytes{R"(["引号\"","/x"])"}));
}

TEST(StringArray, Decoding) {
    struct Case {
        ColumnKind kind;
        std::string data;
        model::StringArray want;
        std::string error; // empty: success
    };
    // Only a null column decodes to an absent list here; empty text and the JSON null give an
    // empty one.
    const Case cases[] = {
        {ColumnKind::Null, "", std::nullopt, ""},
        {ColumnKind::Text, "", List{}, ""},
        {ColumnKind::Text, "[]", List{}, ""},
        {ColumnKind::Bytes, "null", List{}, ""},
        {ColumnKind::Text, R"(["a","b"])", List{"a", "b"}, ""},
        {ColumnKind::Bytes, R"([ "http://x/1.png" ])", List{"http://x/1.png"}, ""},
        {ColumnKind::Integer, "5", std::nullopt, "unsupported type for StringArray"},
        {ColumnKind::Float, "1.5", std::nullopt, "unsupported type for StringArray"},
        {ColumnKind::Text, R"(["a",)", std::nullopt, parserText(R"(["a",)")},
        {ColumnKind::Bytes, "not json", std::nullopt, parserText("not json")},
        {ColumnKind::Text, R"({"a":"b"})", std::nullopt,
         "cannot read a JSON object as a list of texts"},
        {ColumnKind::Text, "[1]", std::nullopt, "cannot read a JSON int64 as a text"},
    };
    for (const auto& c : cases) {
        auto got = database::decodeStringArray(c.kind, c.data);
        if (c.error.empty()) {
            // Stops at the first bad row, because the next line dereferences the result.
            ASSERT_TRUE(got) << c.data << ": " << got.error().text;
            EXPECT_EQ(*got, c.want) << c.data;
        } else {
            ASSERT_FALSE(got) << c.data;
            EXPECT_EQ(got.error().text, c.error) << c.data;
            EXPECT_FALSE(c.error.empty());
        }
    }
}

TEST(JSONB, EncodingAndDecoding) {
    // An absent object becomes a default-constructed Value, whereas an absent list is written as
    // [].
    EXPECT_EQ(database::encodeJSONB(std::nullopt), Value());
    EXPECT_EQ(database::encodeJSONB(boost::json::object{{"a", 1}, {"b", "c"}}),
              Value(Bytes{R"({"a":1,"b":"c"})"}));

    struct Case {
        ColumnKind kind;
        std::string data;
        std::optional<std::string> want; // serialised map; nullopt: absent
        std::string error;
    };
    // Here empty text and the JSON null mean absent, just like a null column, while {} stays a
    // present, empty object.
    const Case cases[] = {
        {ColumnKind::Null, "", std::nullopt, ""},
        {ColumnKind::Text, "", std::nullopt, ""},
        {ColumnKind::Bytes, "null", std::nullopt, ""},
        {ColumnKind::Bytes, R"({"k":[1,true]})", R"({"k":[1,true]})", ""},
        {ColumnKind::Text, "{}", "{}", ""},
        {ColumnKind::Integer, "3", std::nullopt, "type assertion failed"},
        {ColumnKind::Text, "{\"k\":", std::nullopt, parserText("{\"k\":")},
        {ColumnKind::Text, "[1]", std::nullopt, "cannot read a JSON array as an object"},
    };
    for (const auto& c : cases) {
        auto got = database::decodeJSONB(c.kind, c.data);
        if (!c.error.empty()) {
            ASSERT_FALSE(got) << c.data;
            EXPECT_EQ(got.error().text, c.error) << c.data;
            continue;
        }
        ASSERT_TRUE(got) << c.data << ": " << got.error().text;
        // Presence is compared first, so the object is opened below only when both sides have one.
        ASSERT_EQ(got->has_value(), c.want.has_value()) << c.data;
        if (c.want) {
            // The first star opens the result, the second the optional inside it.
            EXPECT_EQ(boost::json::serialize(**got), *c.want);
        }
    }
}
