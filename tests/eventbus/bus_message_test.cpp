// What the bus's readers make of the messages they take from it.

#include "eventbus/bus_message.h"

#include <gtest/gtest.h>

using reelvane::eventbus::readBusMessage;

TEST(BusMessage, ReadsTypeAndDataAndToleratesWhatIsMissing) {
    const auto update = readBusMessage(
        R"({"type":"task_update","data":{"id":"t1","progress":40,"status":7,"big":1e3}})");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->type, "task_update");
    EXPECT_EQ(update->text("id"), "t1");
    EXPECT_EQ(update->number("progress"), 40);
    EXPECT_EQ(update->text("status"), "") << "a number is no text";
    // 1e3 equals 1000, but the exponent form makes the JSON parser store a double.
    EXPECT_EQ(update->number("big"), 0) << "a double is no whole number";
    EXPECT_EQ(update->text("absent"), "");

    const auto bare = readBusMessage(R"({"type":"queue_resumed","data":[1]})");
    ASSERT_TRUE(bare);
    // An array where an object is expected does not reject the message; its data just reads as
    // empty.
    EXPECT_TRUE(bare->data.empty());

    // In turn: no text, invalid JSON, a top level that is no object, a missing type, a type that
    // is no string.
    for (const char* bad : {"", "not json", "[]", R"({"data":{}})", R"({"type":3})"})
        EXPECT_FALSE(readBusMessage(bad)) << bad;
}
