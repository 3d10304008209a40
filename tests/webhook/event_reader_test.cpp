/*
 * Feeds a sequence of JSON messages to one EventReader and compares the events it announces with a
 * fixed list. The reader remembers what it has seen per task, so the order of the messages
 * matters. Its lookup callback supplies the stored task's prompt, while the file path and error
 * text come from the message.
 */
#include "webhook/feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelvane::webhook {
namespace {

std::string update(std::string_view status, std::string_view download, std::string_view extra = "") {
    // extra is pasted inside the data object after the last field, so it must begin with a comma.
    return "{\"type\":\"task_update\",\"data\":{\"id\":\"t-1\",\"status\":\"" + std::string(status) +
           "\",\"progress\":0,\"downloadStatus\":\"" + std::string(download) + "\"" +
           std::string(extra) + "}}";
}

TEST(WebhookEventReader, AnnouncesEachEndOnceWithTheStoredTask) {
    EventReader reader([](const std::string& id) {
        return std::optional<Event>(Event{.prompt = "prompt of " + id, .provider = "sora2m", .model = "sora-2"});
    });
    std::vector<std::string> seen;
    auto feed = [&](const std::string& message) {
        // Empty fields still leave their separating spaces, which is why a batch event ends in
        // three spaces.
        if (auto e = reader.observe(message))
            seen.push_back(e->name + " " + e->prompt + " " + e->localFile + " " + e->error);
    };
    feed(update("processing", "pending"));
    // Completed but not yet downloaded: the local file is not known yet.
    feed(update("completed", "pending"));
    feed(update("completed", "downloading"));
    feed(update("completed", "completed", R"(,"localVideoPath":"/v/t-1.mp4")"));
    // The same end again must add nothing to the list.
    feed(update("completed", "completed", R"(,"localVideoPath":"/v/t-1.mp4")"));
    // A retry that fails is news again.
    feed(update("pending", "pending"));
    // A failure is announced at once, though its download status is still pending.
    feed(update("failed", "pending", R"(,"errorMessage":"超时")"));
    feed(R"({"type":"batch_finished","data":{"batchId":"b","total":2,"completed":1,"failed":1,"cancelled":0}})");
    feed(R"({"type":"queue_paused","data":{"reason":"今日预算已用完"}})");
    // Unreadable input yields no event and must not throw.
    feed("not json");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "task_completed prompt of t-1 /v/t-1.mp4 ",
                        "task_failed prompt of t-1  超时",
                        "batch_ended   ",
                        "queue_paused   ",
                    }));
}

} // namespace
} // namespace reelvane::webhook
