/*
 * Checks the multipart parser from the outside in: taking the boundary from a Content-Type,
 * splitting a header value into parameters, cutting a body into parts, and picking the file part.
 * Most tests are tables of input and expected result, where a missing expectation means that the
 * input must be refused. The parser is held to be strict: a single fault anywhere refuses the
 * whole body, and no partial list is returned. Limits and truncation are tested to the exact byte.
 */
#include "api/multipart/form_data.h"
#include "api/multipart/header_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace reelvane::api::multipart;

namespace {

// One part as seen by a test: name, file name (none when absent), type, bytes.
struct Seen {
    std::string name;
    // Absent and empty must stay apart: a part without a file name is a text field, while an empty
    // name is a file input with nothing chosen.
    std::optional<std::string> fileName;
    std::string contentType;
    std::string data;

    friend bool operator==(const Seen&, const Seen&) = default;
};

// Copies the parser's parts into a type with equality and printing, so whole lists can be compared
// at once.
std::vector<Seen> seen(const std::vector<Part>& parts) {
    std::vector<Seen> out;
    for (const auto& p : parts)
        out.push_back({p.name, p.fileName, p.contentType, std::string(p.data)});
    return out;
}

// Found by gtest through argument-dependent lookup, so it must stay in the same namespace as Seen.
// The data goes through PrintToString because it may hold NUL and control bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.name << ", " << s.fileName.value_or("<none>") << ", " << s.contentType
              << ", " << testing::PrintToString(s.data) << "}";
}

// The length is given because the NUL at offset 8 would otherwise end the string. Each near miss
// fails for its own reason: the first --b follows a bare LF and not CRLF, --bX and --b-x run on
// with other characters, and "--b --" has text after its padding.
const std::string kBinary("\x89PNG\r\n\x1a\n\0\r\r\n\n--b\r\n--bX\r\n--b-x\r\n--b --\r\n", 39);

} // namespace

TEST(MultipartBoundary, FromContentType) {
    struct Case {
        std::string contentType;
        std::optional<std::string> boundary; // none: refused
    };
    // The media type and the parameter name ignore case, but the value is kept as written. A
    // boundary may have 1 to 70 characters; a space is allowed inside quotes but not at the end,
    // and characters outside the permitted set, such as @, are refused. A repeated boundary is
    // refused, so no guess is made between the two.
    const std::vector<Case> cases = {
        {"multipart/form-data; boundary=abc123", "abc123"},
        {"Multipart/Form-Data;BOUNDARY=abc", "abc"},
        {"multipart/form-data; charset=utf-8; boundary=----WebKitFormBoundaryx7",
         "----WebKitFormBoundaryx7"},
        {"multipart/form-data; boundary=\"a b:c=d?(e),f/g'\"", "a b:c=d?(e),f/g'"},
        {"multipart/form-data; boundary=" + std::string(70, 'x'), std::string(70, 'x')},
        {"multipart/form-data; boundary=" + std::string(71, 'x'), std::nullopt},
        {"multipart/form-data; boundary=\"ends in space \"", std::nullopt},
        {"multipart/form-data; boundary=\"a@b\"", std::nullopt},
        {"multipart/form-data; boundary=\"\"", std::nullopt},
        {"multipart/form-data; boundary=", std::nullopt},
        {"multipart/form-data", std::nullopt},
        {"multipart/form-data; boundary=a; boundary=b", std::nullopt},
        {"multipart/form-data; boundary=\"abc", std::nullopt},
        {"multipart/mixed; boundary=abc", std::nullopt},
        {"application/json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        auto got = boundaryFromContentType(c.contentType);
        if (!c.boundary) {
            // The streamed value is evaluated only when the check fails, which is when got does
            // hold a boundary.
            EXPECT_FALSE(got) << *got;
            continue;
        }
        ASSERT_TRUE(got) << got.error().text;
        EXPECT_EQ(*got, *c.boundary);
    }
}

// A backslash escapes only a quote or another backslash; before any other character it is kept. So
// C:\fakepath\x\\y.png comes out as C:\fakepath\x\y.png, and a Windows path sent without escaping
// keeps its separators. Extra spaces and a trailing semicolon are tolerated.
TEST(MultipartHeaderValue, QuotedParameters) {
    auto v = parseHeaderValue(
        R"(form-data; name="a\"b"; filename="C:\fakepath\x\\y.png";  extra=tok ;)");
    ASSERT_TRUE(v) << v.error().text;
    EXPECT_EQ(v->value, "form-data");
    EXPECT_EQ(v->param("name"), "a\"b");
    EXPECT_EQ(v->param("filename"), "C:\\fakepath\\x\\y.png");
    EXPECT_EQ(v->param("extra"), "tok");

    // A parameter needs a name, an equals sign and a non-empty value, the leading value may not be
    // missing, and nothing may follow a closing quote except the next parameter.
    for (const char* bad : {"form-data; name", "form-data; name=", "form-data name=x",
                            "form-data; =x", "; name=x", "form-data; name=\"x\" y"})
        EXPECT_FALSE(parseHeaderValue(bad)) << bad;
}

TEST(MultipartParse, WellFormedBodies) {
    struct Case {
        std::string label;
        std::string body;
        std::vector<Seen> parts;
    };
    // The CRLF before a boundary belongs to the boundary, so "v\r\n--b" gives the data "v". A
    // boundary counts only at the start of a line and only when followed by padding and CRLF or by
    // the closing dashes, which is why --bb stays inside the data. Text before the first boundary
    // and after the closing one is ignored, and a form with no parts is valid.
    const std::vector<Case> cases = {
        {"one text field",
         "--b\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--b--\r\n",
         {{"k", std::nullopt, "", "v"}}},
        {"file with binary bytes and near-boundary text",
         "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
         "Content-Type: image/png\r\n\r\n" +
             kBinary + "\r\n--b--",
         {{"file", "a.png", "image/png", kBinary}}},
        {"preamble, epilogue, padding after boundaries",
         "ignored preamble --b\r\n\r\n--b \t\r\ncontent-disposition: FORM-DATA; NAME=x\r\n\r\n"
         "1\r\n--b\r\nContent-Disposition: form-data; name=y\r\n\r\n2\r\n--b-- \r\nepilogue "
         "--b\r\n",
         {{"x", std::nullopt, "", "1"}, {"y", std::nullopt, "", "2"}}},
        {"empty data and an empty file name",
         "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n"
         "Content-Type:  application/octet-stream \r\n\r\n\r\n--b--\r\n",
         {{"f", "", "application/octet-stream", ""}}},
        {"no parts", "--b--\r\n", {}},
        {"a boundary not at a line start is preamble",
         "x--b\r\nContent-Disposition: form-data; name=k\r\n\r\nv\r\n--b--",
         {}},
        {"data holding a whole fake part",
         "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n"
         "x\r\n--bb\r\nContent-Disposition: form-data; name=z\r\n\r\ny\r\n--b--",
         {{"a", std::nullopt, "", "x\r\n--bb\r\nContent-Disposition: form-data; name=z\r\n\r\ny"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto got = parseFormData(c.body, "b");
        // Stops this test function at the first body that is refused, since the next line reads
        // the result.
        ASSERT_TRUE(got) << got.error().text;
        EXPECT_EQ(seen(*got), c.parts);
    }
}

TEST(MultipartParse, BrokenBodies) {
    const std::string cd = "Content-Disposition: form-data; name=\"k\"\r\n";
    struct Case {
        std::string label;
        std::string body;
    };
    // Lines must end in CRLF, and a stray CR, LF or NUL in a header is refused, as are folded
    // headers. Each part needs exactly one Content-Disposition of type form-data with exactly one
    // name, and at most one Content-Type. In the last case the first part is sound, but the broken
    // second one still refuses the body.
    const std::vector<Case> cases = {
        {"empty body", ""},
        {"no boundary line", "just text\r\n"},
        {"no closing boundary", "--b\r\n" + cd + "\r\nv\r\n"},
        {"truncated in the headers", "--b\r\n" + cd},
        {"closing line followed by text", "--b\r\n" + cd + "\r\nv\r\n--b--x"},
        {"LF line endings",
         "--b\n" + std::string("Content-Disposition: form-data; name=k\n\nv\n--b--\n")},
        {"LF inside the header block",
         "--b\r\nContent-Disposition: form-data; name=k\nX: y\r\n\r\nv\r\n--b--"},
        {"bare CR in a header value",
         "--b\r\nContent-Disposition: form-data; name=k\rX\r\n\r\nv\r\n--b--"},
        {"NUL in a header value", "--b\r\nContent-Disposition: form-data; name=k" +
                                      std::string(1, '\0') + "\r\n\r\nv\r\n--b--"},
        {"folded header", "--b\r\nContent-Disposition: form-data;\r\n name=k\r\n\r\nv\r\n--b--"},
        {"header without colon", "--b\r\n" + cd + "Junk\r\n\r\nv\r\n--b--"},
        {"space before colon", "--b\r\nContent-Disposition : form-data; name=k\r\n\r\nv\r\n--b--"},
        {"no Content-Disposition", "--b\r\nContent-Type: text/plain\r\n\r\nv\r\n--b--"},
        {"not form-data", "--b\r\nContent-Disposition: attachment; name=k\r\n\r\nv\r\n--b--"},
        {"no name", "--b\r\nContent-Disposition: form-data; filename=a\r\n\r\nv\r\n--b--"},
        {"repeated name",
         "--b\r\nContent-Disposition: form-data; name=a; name=b\r\n\r\nv\r\n--b--"},
        {"repeated Content-Disposition", "--b\r\n" + cd + cd + "\r\nv\r\n--b--"},
        {"repeated Content-Type",
         "--b\r\n" + cd + "Content-Type: a/b\r\nContent-Type: c/d\r\n\r\nv\r\n--b--"},
        {"unterminated quote", "--b\r\nContent-Disposition: form-data; name=\"k\r\n\r\nv\r\n--b--"},
        {"second part broken", "--b\r\n" + cd + "\r\nv\r\n--b\r\nX: y\r\n\r\nw\r\n--b--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto got = parseFormData(c.body, "b");
        // The parts are read only on failure, when the parser did return some; they show what it
        // made of the broken body.
        EXPECT_FALSE(got) << testing::PrintToString(seen(*got));
    }
}

TEST(MultipartParse, LimitsAreExact) {
    // This part is 50 bytes long, so three of them and the 5-byte closing line make 155. A body
    // limit of 155 passes and 154 does not.
    const std::string part = "--b\r\nContent-Disposition: form-data; name=k\r\n\r\nv\r\n";
    std::string three = part + part + part + "--b--";
    // Each call sets a single limit and leaves the others at their defaults, so a refusal can only
    // come from the one being tested.
    EXPECT_TRUE(parseFormData(three, "b", {.maxParts = 3}));
    EXPECT_FALSE(parseFormData(three, "b", {.maxParts = 2}));

    EXPECT_TRUE(parseFormData(three, "b", {.maxBodyBytes = three.size()}));
    EXPECT_FALSE(parseFormData(three, "b", {.maxBodyBytes = three.size() - 1}));
    // The same limit has to hold when the boundary is taken from a Content-Type first.
    EXPECT_FALSE(
        parseRequest("multipart/form-data; boundary=b", three, {.maxBodyBytes = three.size() - 1}));

    // The header block counts its lines and the empty line that ends it.
    const std::string headers =
        "Content-Disposition: form-data; name=k\r\nX-Pad: " + std::string(100, 'p') + "\r\n\r\n";
    const std::string body = "--b\r\n" + headers + "v\r\n--b--";
    // The block is 40 bytes for the first line, 109 for the padded one and 2 for the empty line,
    // 151 in all; 150 is refused.
    EXPECT_TRUE(parseFormData(body, "b", {.maxHeaderBytes = headers.size()}));
    EXPECT_FALSE(parseFormData(body, "b", {.maxHeaderBytes = headers.size() - 1}));
}

// Each prefix sits in a heap block of exactly its size, so a read past the end is a memory
// error under the address sanitizer rather than a read of a terminating NUL.
TEST(MultipartParse, TruncatedBodiesAreRefusedWithoutReadingPastTheEnd) {
    // Ends right after the closing dashes, without a final CRLF, so that even the last byte is
    // needed and only the full length can pass.
    const std::string full =
        "pre\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.gif\"\r\n"
        "Content-Type: image/gif\r\n\r\n" +
        kBinary + "\r\n--b--";
    // Starts at zero, so the empty body is covered too; a zero-length array is still a valid
    // allocation.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        auto block = std::make_unique<char[]>(n);
        std::copy_n(full.data(), n, block.get());
        auto got = parseFormData(std::string_view(block.get(), n), "b");
        // Tests both directions: a shorter prefix must fail, and the complete body must parse.
        EXPECT_EQ(got.has_value(), n == full.size()) << "prefix of " << n << " bytes";
    }
}

// Of the four parts named file, the first has no file name and the second an empty one, so both
// are passed over. The search then stops at a.png and does not go on to b.png.
TEST(MultipartForm, FindFileSkipsTextFieldsOfTheSameName) {
    const std::string body =
        "--b\r\nContent-Disposition: form-data; name=file\r\n\r\ntext\r\n"
        "--b\r\nContent-Disposition: form-data; name=file; filename=\"\"\r\n\r\n\r\n"
        "--b\r\nContent-Disposition: form-data; name=other; filename=o.png\r\n\r\no\r\n"
        "--b\r\nContent-Disposition: form-data; name=file; filename=a.png\r\n\r\nA\r\n"
        "--b\r\nContent-Disposition: form-data; name=file; filename=b.png\r\n\r\nB\r\n"
        "--b--\r\n";
    auto parts = parseRequest("multipart/form-data; boundary=b", body);
    ASSERT_TRUE(parts) << parts.error().text;
    const auto* file = findFile(*parts, "file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "a.png");
    EXPECT_EQ(file->data, "A");
    // An absent field gives a null pointer, not an error, so callers have to test for it.
    EXPECT_EQ(findFile(*parts, "missing"), nullptr);
}
