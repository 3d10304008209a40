/*
 * Checks the multipart parser against bodies built by the shared form helper and against a few
 * written by hand. A parse gives either a list of parts in body order or a false result, and an
 * empty list counts as success. The content type and the body go in together because the boundary
 * named in the first is what splits the second.
 */
#include "form_body.h"
#include "mock-gateway/multipart_form.h"

#include <gtest/gtest.h>

namespace reelvane::mockgateway {
namespace {

using test::formBody;
using test::formContentType;

TEST(MultipartForm, ReadsFieldsAndFilesWithTheirHeaders) {
    // Binary data with line breaks and a near-boundary inside must come through unchanged.
    constexpr char kImage[] = "\x89PNG\r\n\x1a\n\0\r\n--mockBoundary";
    // The length is given because the data holds a NUL, at which a string made from the pointer
    // alone would end. The array has 26 bytes with its terminator, so 25 are kept.
    const std::string image(kImage, sizeof kImage - 1);
    const auto parts =
        parseMultipart(formContentType(), formBody({{"prompt", "a cat\r\non a mat"},
                                                    {"file", image, "ref.png", "image/png"},
                                                    {"empty", ""}}));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0].name, "prompt");
    EXPECT_EQ((*parts)[0].data, "a cat\r\non a mat");
    EXPECT_EQ((*parts)[0].fileName, "");
    EXPECT_EQ((*parts)[1].fileName, "ref.png");
    EXPECT_EQ((*parts)[1].contentType, "image/png");
    EXPECT_EQ((*parts)[1].data, image);
    EXPECT_EQ((*parts)[2].data, "");
    // findPart gives a pointer into the list it was handed, so the list must outlive it. The
    // addresses are compared, not just the contents.
    EXPECT_EQ(findPart(*parts, "file"), &(*parts)[1]);
    EXPECT_EQ(findPart(*parts, "absent"), nullptr);
}

TEST(MultipartForm, AcceptsAQuotedBoundaryAndAnEmptyForm) {
    // Written by hand for forms the helper may not produce: mixed case in the type, a quoted
    // boundary with a space, a name without quotes, and no line break after the closing delimiter.
    const auto parts = parseMultipart("Multipart/Form-Data; boundary=\"b 1\"",
                                      "--b 1\r\nContent-Disposition: form-data; name=a\r\n\r\n"
                                      "x\r\n--b 1--");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].name, "a");
    EXPECT_EQ((*parts)[0].data, "x");

    // A form without fields parses to an empty list, which callers must tell apart from a refusal.
    const auto none = parseMultipart(formContentType(), formBody({}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(MultipartForm, RefusesWhatIsNotAFormOfItsBoundary) {
    // The body is valid under the helper's own boundary, so the first three cases fail because of
    // the content type alone. The fourth cuts the body at its last delimiter, leaving the part
    // without an end.
    const std::string good = formBody({{"a", "1"}});
    const struct {
        const char* name;
        std::string contentType;
        std::string body;
    } cases[] = {
        {"json content type", "application/json", good},
        {"no boundary", "multipart/form-data", good},
        {"other boundary", "multipart/form-data; boundary=other", good},
        {"no closing delimiter", formContentType(),
         good.substr(0, good.rfind("--" + std::string(test::kBoundary)))},
        {"part without headers", formContentType(),
         std::string("--") + test::kBoundary + "\r\nx\r\n--" + test::kBoundary + "--"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseMultipart(c.contentType, c.body)) << c.name;
}

} // namespace
} // namespace reelvane::mockgateway
