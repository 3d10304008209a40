/*
 * Follows groups of tasks until the last one ends, first in the plain book that does the counting
 * and then in the tracker that feeds it from a message bus. In the bus test, updates are
 * published, the tracker picks them up, and its announcement comes back on the same bus to the
 * test's listener. The listener therefore receives the test's own updates mixed with the
 * announcement.
 */
#include "notify/batch_tracker.h"

#include "eventbus/channel_bus.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace reelvane;
using namespace reelvane::notify;
using namespace std::chrono_literals;

namespace {

// Both values are put into the JSON as they are, so they must not hold quotes or backslashes.
std::string update(const std::string& id, const std::string& status) {
    return R"({"type":"task_update","data":{"id":")" + id + R"(","status":")" + status + "\"}}";
}

} // namespace

TEST(BatchBook, ABatchEndsOnlyWhenItsLastTaskEnds) {
    BatchBook book;
    const std::string id = book.add({"a", "b", "c"});
    EXPECT_FALSE(book.reached("a", "completed"));
    EXPECT_FALSE(book.reached("b", "processing")) << "not an end state";
    EXPECT_FALSE(book.reached("a", "completed")) << "a task ends once";
    EXPECT_FALSE(book.reached("x", "failed")) << "not in a batch";
    EXPECT_FALSE(book.reached("b", "cancelled"));
    // The third end closes the batch: a completed, b cancelled and c failed, so each count is 1 of
    // 3. The repeated "a" and the unknown "x" added nothing.
    const auto end = book.reached("c", "failed");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->batchId, id);
    EXPECT_EQ(end->total, 3);
    EXPECT_EQ(end->completed, 1);
    EXPECT_EQ(end->failed, 1);
    EXPECT_EQ(end->cancelled, 1);
    // An ended batch is dropped from the book, which is why the late update for c below finds
    // nothing to count.
    EXPECT_EQ(book.openBatches(), 0u);
    EXPECT_FALSE(book.reached("c", "completed")) << "a retried task of an ended batch";
}

TEST(BatchBook, BatchesAreFollowedApart) {
    BatchBook book;
    const std::string first = book.add({"a", "b"});
    const std::string second = book.add({"c", "d"});
    EXPECT_NE(first, second);
    EXPECT_FALSE(book.reached("a", "completed"));
    EXPECT_FALSE(book.reached("c", "completed"));
    // The second batch ends while the first still waits for b, so the end must carry the second id
    // and leave one batch open.
    auto end = book.reached("d", "completed");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->batchId, second);
    EXPECT_EQ(book.openBatches(), 1u);
}

// The tracker on a real bus: announces the end once, after the third task, counting the task
// that had ended before it was tracked from its stored status.
TEST(BatchTracker, AnnouncesTheEndOfABatchOnTheBus) {
    auto bus = eventbus::NewChannelBus();
    // Subscribed before anything is published, so that no message is missed.
    auto listener = bus->Subscribe();
    std::mutex mu;
    std::map<std::string, std::string> stored{
        {"a", "failed"}, {"b", "submitted"}, {"c", "pending"}};
    // The lock lets the lookup run on another thread than the test's. "lonely" is not in the map,
    // so at() would throw if the tracker asked for its status.
    auto tracker = NewBatchTracker(bus, [&](const std::string& id) -> std::optional<std::string> {
        std::lock_guard lock(mu);
        return stored.at(id);
    });
    tracker->Track({"a", "b", "c"});
    tracker->Track({"lonely"}); // one task is no batch

    bus->Publish(update("b", "completed"));
    bus->Publish(update("lonely", "completed"));
    bus->Publish(update("c", "processing"));
    bus->Publish(update("c", "cancelled"));

    std::vector<std::string> batchMessages;
    // Reads until all four published updates and an announcement have been seen, in whichever
    // order they arrive. Stopping at the first announcement could leave updates unread.
    for (int updates = 0; updates < 4 || batchMessages.empty();) {
        auto m = listener->receive();
        ASSERT_TRUE(m);
        if ((**m).find("batch_finished") != std::string::npos)
            batchMessages.push_back(**m);
        else
            ++updates;
    }
    ASSERT_EQ(batchMessages.size(), 1u);
    const auto msg = boost::json::parse(batchMessages[0]).as_object();
    EXPECT_EQ(msg.at("type"), "batch_finished");
    const auto& data = msg.at("data").as_object();
    EXPECT_EQ(data.at("total"), 3);
    EXPECT_EQ(data.at("completed"), 1);
    EXPECT_EQ(data.at("failed"), 1);
    EXPECT_EQ(data.at("cancelled"), 1);

    // An update for a task of the ended batch must not bring a second announcement. Closing the
    // bus lets the loop below read what is left and then stop.
    bus->Publish(update("c", "completed"));
    bus->Close();
    while (auto m = listener->receive())
        EXPECT_EQ((**m).find("batch_finished"), std::string::npos) << **m;
    tracker.reset(); // its thread has ended with the bus
}
