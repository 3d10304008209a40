/*
 * Pins the JSON form of queue payloads: encoding writes an object with one key, and decoding turns
 * it back into a task id or an error with a fixed prefix. Both the exact bytes and the round trip
 * are checked, followed by a table of odd and malformed inputs.
 */
#include "queue/payload.h"

#include <gtest/gtest.h>

using namespace reelvane::queue;

TEST(Payload, EncodesTheOneKeyObjectAndReadsItBack) {
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(encodePayload(PollPayload{id}),
              R"({"taskId":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
    // Both kinds encode alike, so a payload alone does not reveal its job type.
    EXPECT_EQ(encodePayload(DownloadPayload{id}), encodePayload(PollPayload{id}));

    // The quote and the backslash need escaping in JSON; the round trip must restore both.
    const std::string odd = "引号\"与\\反斜杠";
    auto poll = decodePollPayload(encodePayload(PollPayload{odd}));
    ASSERT_TRUE(poll) << poll.error().text;
    EXPECT_EQ(poll->TaskID, odd);
    auto download = decodeDownloadPayload(encodePayload(DownloadPayload{id}));
    ASSERT_TRUE(download) << download.error().text;
    EXPECT_EQ(download->TaskID, id);
}

// A missing or null id decodes successfully to an empty string, so callers cannot take success as
// proof of an id. Extra keys are ignored, but a number, an object or invalid UTF-8 as the id is an
// error.
TEST(Payload, DecodingAcceptsOnlyAnObjectWithATextId) {
    struct Case {
        std::string bytes;
        bool ok;
        std::string id;
    };
    const Case cases[] = {
        {R"({"taskId":"abc","extra":1})", true, "abc"},
        {R"({})", true, ""},
        {R"({"taskId":null})", true, ""},
        {"", false, ""},
        {"not json", false, ""},
        {R"({"taskId":"abc")", false, ""},
        {R"(["abc"])", false, ""},
        {R"("abc")", false, ""},
        {R"({"taskId":42})", false, ""},
        {R"({"taskId":{"id":"abc"}})", false, ""},
        {std::string("{\"taskId\":\"\xff\"}"), false, ""},
    };
    for (const auto& c : cases) {
        auto got = decodePollPayload(c.bytes);
        ASSERT_EQ(got.has_value(), c.ok) << c.bytes;
        if (got)
            EXPECT_EQ(got->TaskID, c.id) << c.bytes;
        else
            EXPECT_TRUE(got.error().text.starts_with("解析任务载荷失败: ")) << got.error().text;
    }
}
