/*
 * Exercises the bus through its public calls: publish to subscribers, read their inboxes, then
 * unsubscribe or close. The first tests run on one thread and check delivery, the capacity limit
 * and the two ways an inbox ends. The last two put readers on their own threads, where receive()
 * blocks until a message or the close arrives, so those readers can finish only once the bus is
 * closed.
 */
#include "eventbus/channel_bus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace reelvane::eventbus;
using namespace std::chrono_literals;

namespace {

// Takes what is waiting without blocking, and leaves the inbox empty. Each item is dereferenced
// twice: once for the optional result, once for the shared message it holds.
std::vector<std::string> drain(Inbox& inbox) {
    std::vector<std::string> out;
    while (auto m = inbox.tryReceive())
        out.push_back(**m);
    return out;
}

} // namespace

TEST(ChannelBus, EverySubscriberGetsTheSameBytesInPublishOrder) {
    auto bus = NewChannelBus();
    bus->Publish("nobody listens"); // no subscribers: nothing happens

    auto a = bus->Subscribe();
    auto b = bus->Subscribe();
    EXPECT_EQ(bus->SubscriberCount(), 2u);
    bus->Publish(R"({"type":"task_update","data":{"id":"1"}})");
    bus->Publish("second");

    auto firstA = a->tryReceive();
    auto firstB = b->tryReceive();
    ASSERT_TRUE(firstA && firstB);
    EXPECT_EQ(**firstA, R"({"type":"task_update","data":{"id":"1"}})");
    // Compares addresses, not text: both inboxes must hold a pointer to the same string.
    EXPECT_EQ(firstA->get(), firstB->get()) << "one shared copy, not one per subscriber";
    EXPECT_EQ(drain(*a), std::vector<std::string>{"second"});
    EXPECT_EQ(drain(*b), std::vector<std::string>{"second"});
}

TEST(ChannelBus, FullInboxMissesMessagesWhileOthersStillGetThem) {
    auto bus = NewChannelBus();
    auto idle = bus->Subscribe();
    auto busy = bus->Subscribe();
    std::vector<std::string> busyGot;
    // busy is emptied after each publish and so holds one message at most, while idle is not read
    // until the loop ends.
    for (int i = 0; i < 150; ++i) {
        bus->Publish(std::to_string(i));
        for (auto& m : drain(*busy))
            busyGot.push_back(m);
    }

    const auto idleGot = drain(*idle);
    // With 150 messages sent, idle holds 0 to 99 and has missed 100 to 149. A full inbox thus
    // refuses the newest message; it does not push out the oldest.
    ASSERT_EQ(idleGot.size(), Inbox::kCapacity);
    EXPECT_EQ(idleGot.front(), "0");
    EXPECT_EQ(idleGot.back(), "99");
    EXPECT_EQ(busyGot.size(), 150u);

    // Once it has room again, the slow subscriber gets new messages.
    bus->Publish("later");
    EXPECT_EQ(drain(*idle), std::vector<std::string>{"later"});
}

TEST(ChannelBus, UnsubscribeClosesTheInboxOnceAndIgnoresUnknownInboxes) {
    auto bus = NewChannelBus();
    auto inbox = bus->Subscribe();
    bus->Publish("kept");
    bus->Unsubscribe(inbox);
    EXPECT_EQ(bus->SubscriberCount(), 0u);
    EXPECT_TRUE(inbox->closed());
    bus->Publish("after unsubscribe");

    // The reader still sees what arrived before the close, then the end.
    auto m = inbox->receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(**m, "kept");
    EXPECT_FALSE(inbox->receive());

    // Three calls that must change nothing: an inbox already removed, one the bus did not create,
    // and the removed one again while another subscriber is present. The last shows that a stale
    // inbox does not take a live one with it.
    bus->Unsubscribe(inbox);
    bus->Unsubscribe(std::make_shared<Inbox>());
    auto other = bus->Subscribe();
    bus->Unsubscribe(inbox);
    EXPECT_EQ(bus->SubscriberCount(), 1u);
    EXPECT_FALSE(other->closed());
}

TEST(ChannelBus, CloseEndsEveryInboxAfterItsMessagesAndSilencesTheBus) {
    auto bus = NewChannelBus();
    auto a = bus->Subscribe();
    auto b = bus->Subscribe();
    bus->Publish("last");
    bus->Close();
    EXPECT_EQ(bus->SubscriberCount(), 0u);
    for (auto* inbox : {a.get(), b.get()}) {
        auto m = inbox->receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(**m, "last");
        EXPECT_FALSE(inbox->receive());
    }

    // A second Close must be harmless, as must unsubscribing an inbox that the first one ended.
    bus->Close();
    bus->Unsubscribe(a); // already forgotten by Close: ignored

    // A subscription after the close is registered but never fed; only its own Unsubscribe ends it.
    auto late = bus->Subscribe();
    EXPECT_EQ(bus->SubscriberCount(), 1u);
    bus->Publish("dropped");
    EXPECT_FALSE(late->tryReceive());
    EXPECT_FALSE(late->closed());
    bus->Unsubscribe(late);
    EXPECT_TRUE(late->closed());
    EXPECT_EQ(bus->SubscriberCount(), 0u);
}

TEST(ChannelBus, ReaderWaitingOnAnEmptyInboxEndsWhenTheBusCloses) {
    auto bus = NewChannelBus();
    auto inbox = bus->Subscribe();
    // The lambda copies the shared pointer, so the reader holds its own reference to the inbox
    // while it waits.
    auto reader = std::async(std::launch::async, [inbox] {
        int received = 0;
        while (inbox->receive())
            ++received;
        return received;
    });
    // A timeout here is the wanted result: receive() is still blocked and has not taken an empty
    // inbox for the end.
    EXPECT_EQ(reader.wait_for(50ms), std::future_status::timeout);
    bus->Close();
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0);
}

// Several publishers at once, subscribers coming and going, readers on their own threads: every
// reader sees each publisher's messages in publishing order (some may be missing when it lags).
TEST(ChannelBus, ConcurrentPublishersKeepEachPublishersOrder) {
    constexpr int kPublishers = 4;
    constexpr int kMessages = 2000;
    auto bus = NewChannelBus();

    // Returns the number of messages read, or -1 at the first one out of order. Sequence numbers
    // must rise for each publisher, but gaps are allowed: after "0:5", "0:7" passes and a
    // following "0:6" gives -1. Order between different publishers is not checked.
    auto readOrdered = [](std::shared_ptr<Inbox> inbox) {
        std::map<int, int> lastSeen;
        int count = 0;
        while (auto m = inbox->receive()) {
            const std::string& text = **m;
            const int publisher = std::stoi(text.substr(0, text.find(':')));
            const int seq = std::stoi(text.substr(text.find(':') + 1));
            // The first message from a publisher only sets the starting point, which may be above
            // 0 if earlier ones were missed.
            auto [it, fresh] = lastSeen.try_emplace(publisher, seq);
            if (!fresh) {
                if (seq <= it->second)
                    return -1;
                it->second = seq;
            }
            ++count;
        }
        return count;
    };
    // Subscribe() is evaluated on this thread before the reader starts, so both inboxes are
    // registered before the first publish.
    auto r1 = std::async(std::launch::async, readOrdered, bus->Subscribe());
    auto r2 = std::async(std::launch::async, readOrdered, bus->Subscribe());

    std::vector<std::jthread> threads;
    for (int p = 0; p < kPublishers; ++p)
        threads.emplace_back([&bus, p] {
            for (int i = 0; i < kMessages; ++i)
                bus->Publish(std::to_string(p) + ":" + std::to_string(i));
        });
    // Changes the subscriber list 200 times while the publishers are walking it, to show that this
    // does not disturb the two steady readers.
    threads.emplace_back([&bus] {
        for (int i = 0; i < 200; ++i) {
            auto inbox = bus->Subscribe();
            inbox->tryReceive();
            (void)bus->SubscriberCount();
            bus->Unsubscribe(inbox);
        }
    });
    // Destroying the jthreads joins them, so all publishing is over before Close. Closing earlier
    // would silence the bus partway, and without Close the readers would wait forever.
    threads.clear();
    bus->Close();

    ASSERT_EQ(r1.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(r2.wait_for(10s), std::future_status::ready);
    const int got1 = r1.get();
    const int got2 = r2.get();
    EXPECT_GT(got1, 0) << "out of order when negative";
    EXPECT_GT(got2, 0) << "out of order when negative";
    // 4 × 2000 = 8000 is the upper bound; a lagging reader may get fewer, so no exact count can be
    // expected.
    EXPECT_LE(got1, kPublishers * kMessages);
}
