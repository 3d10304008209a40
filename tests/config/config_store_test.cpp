/*
 * Runs update() and snapshot() of ConfigStore against each other. The edit passed to update()
 * works on a Config and decides by its return value whether the result is published; a snapshot
 * taken earlier keeps the values it had.
 */
#include "config/config_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace reelvane;
using namespace reelvane::config;

// A writer changes two fields together; readers must never see one changed without the other.
TEST(ConfigStore, ReadersSeeWholeSnapshots) {
    Config initial = DefaultConfig();
    // Readers may run before the first update, so the starting record has to pass their check as
    // well: both keys hold the port as text.
    initial.MKey = initial.ZKey = std::to_string(initial.ServerPort);
    ConfigStore store(initial);
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                auto snap = store.snapshot();
                if (snap->MKey != snap->ZKey || std::to_string(snap->ServerPort) != snap->MKey)
                    ++mixed;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        auto st = store.update([i](Config& c) {
            c.ServerPort = 10000 + i;
            c.MKey = std::to_string(c.ServerPort);
            c.ZKey = c.MKey;
            return Status{};
        });
        ASSERT_TRUE(st);
    }
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(mixed.load(), 0);
    // The last i is 1999, and 10000 + 1999 = 11999.
    EXPECT_EQ(store.snapshot()->ServerPort, 11999);
}

TEST(ConfigStore, FailedEditPublishesNothing) {
    ConfigStore store(DefaultConfig());
    auto before = store.snapshot();
    auto st = store.update([](Config& c) -> Status {
        c.ServerPort = 1;
        return fail("bad port");
    });
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text, "bad port");
    EXPECT_EQ(store.snapshot(), before);
    // Still the default, although the edit had set 1 before it failed.
    EXPECT_EQ(before->ServerPort, 8080);
}
