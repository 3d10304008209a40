/*
 * Checks buildMultipart byte by byte with a fixed boundary, then its handling of hostile names,
 * its random boundaries and its limits on boundaries given by the caller. The result carries the
 * body, the boundary and a contentType naming that boundary, and the two must agree for a receiver
 * to split the parts. Input that can't be framed is refused with an error instead of a form.
 */
#include "httputil/multipart.h"

#include <gtest/gtest.h>

#include <regex>

using namespace reelvane::httputil;

TEST(HttpMultipart, FieldsThenFilesWithExactFraming) {
    const auto form =
        buildMultipart({{"prompt", "一只猫"}, {"seconds", "10"}},
                       {{"file", "cat.png", "image/png", std::string("\x89PNG\0\r\n", 7)},
                        {"raw", "a.bin", "", "xy"}},
                       "B0UNDARY");
    ASSERT_TRUE(form) << form.error().text;
    EXPECT_EQ(form->contentType, "multipart/form-data; boundary=B0UNDARY");
    const std::string want =
        "--B0UNDARY\r\n"
        "Content-Disposition: form-data; name=\"prompt\"\r\n"
        "\r\n"
        "一只猫\r\n"
        "--B0UNDARY\r\n"
        "Content-Disposition: form-data; name=\"seconds\"\r\n"
        "\r\n"
        "10\r\n"
        "--B0UNDARY\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"cat.png\"\r\n"
        "Content-Type: image/png\r\n"
        "\r\n" +
        std::string("\x89PNG\0\r\n", 7) +
        "\r\n"
        "--B0UNDARY\r\n"
        "Content-Disposition: form-data; name=\"raw\"; filename=\"a.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "xy\r\n"
        "--B0UNDARY--\r\n";
    EXPECT_EQ(form->body, want);
}

TEST(HttpMultipart, NamesCannotAddHeadersOrParts) {
    const auto form = buildMultipart(
        {{"a\"b", "v"}}, {{"f", "x\"\r\nContent-Type: text/html\r\n\r\n.png", "", "d"}}, "B");
    ASSERT_TRUE(form);
    // Quotes, CR and LF in names are percent-encoded as %22, %0D and %0A, so a name can't close
    // its quoted string or start a new line.
    EXPECT_NE(form->body.find("name=\"a%22b\""), std::string::npos);
    EXPECT_NE(form->body.find("filename=\"x%22%0D%0AContent-Type: text/html%0D%0A%0D%0A.png\""),
              std::string::npos);
    // The file's own type was left empty, so this line could appear only if the file name had
    // broken out of its header.
    EXPECT_EQ(form->body.find("\r\nContent-Type: text/html"), std::string::npos);

    // A content type isn't encoded as names are: one with a line break makes the whole call fail.
    EXPECT_FALSE(buildMultipart({}, {{"f", "n", "text/plain\r\nX: y", "d"}}, "B"));
}

TEST(HttpMultipart, RandomBoundaryIsFreshEachTime) {
    const auto a = buildMultipart({{"k", "v"}});
    const auto b = buildMultipart({{"k", "v"}});
    ASSERT_TRUE(a && b);
    // regex_match covers the whole string, so the boundary is exactly 60 lower-case hex digits,
    // which need no quoting in the header.
    EXPECT_TRUE(std::regex_match(a->boundary, std::regex("[0-9a-f]{60}"))) << a->boundary;
    EXPECT_NE(a->boundary, b->boundary);
    EXPECT_EQ(a->contentType, "multipart/form-data; boundary=" + a->boundary);
}

TEST(HttpMultipart, RefusesBoundariesThatWouldNeedQuoting) {
    // The last entry is one character over the 70 that multipart boundaries may have; the check
    // after the loop shows that 70 itself is accepted.
    for (const std::string& b :
         std::vector<std::string>{"", "has space", "semi;colon", "quo\"te", std::string(71, 'a')})
        EXPECT_FALSE(buildMultipart({}, {}, b)) << b;
    EXPECT_TRUE(buildMultipart({}, {}, std::string(70, 'a')));
}
