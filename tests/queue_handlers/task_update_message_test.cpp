/*
 * Pins the exact JSON text of a task update, first with the optional texts absent and then with
 * them filled in.
 */
#include "queue/handlers/task_update_message.h"

#include <gtest/gtest.h>

using namespace reelvane;
using namespace std::chrono;

TEST(TaskUpdateMessage, KeysInOrderAndEmptyTextsLeftOut) {
    model::Task t;
    t.ID = "id-1";
    t.Status = "processing";
    t.Progress = 40;
    t.DownloadStatus = "pending";
    t.VideoURL = ""; // empty counts as none
    // A zero offset is printed as Z, and whole seconds get no fraction.
    t.UpdatedAt = Timestamp{sys_days(2026y / January / 10) + hours(2) + minutes(31) + seconds(49),
                            seconds(0)};
    EXPECT_EQ(queue::handlers::encodeTaskUpdate(t),
              R"({"type":"task_update","data":{"id":"id-1","status":"processing","progress":40,)"
              R"("downloadStatus":"pending","starred":false,"tags":[],"updatedAt":"2026-01-10T02:31:49Z"}})");

    t.Status = "completed";
    t.Progress = 100;
    t.VideoURL = "https://v/x.mp4";
    t.ThumbnailURL = "https://v/x.jpg";
    t.DownloadStatus = "completed";
    t.LocalVideoPath = "/data/videos/x.mp4";
    t.ErrorMessage = "下载失败: HTTP 403";
    t.Starred = true;
    t.Tags = {"猫", "sunset"};
    // 120,000,000 ns is 0.12 s, printed as 49.12 without trailing zeros.
    t.UpdatedAt.at += nanoseconds(120'000'000);
    // The offset changes the printed form and not the instant: 02:31:49 becomes 10:31:49 with
    // +08:00. Both expected texts carry starred and tags, even when false or empty.
    t.UpdatedAt.offset = hours(8);
    EXPECT_EQ(
        queue::handlers::encodeTaskUpdate(t),
        R"({"type":"task_update","data":{"id":"id-1","status":"completed","progress":100,)"
        R"("videoUrl":"https://v/x.mp4","thumbnailUrl":"https://v/x.jpg","downloadStatus":"completed",)"
        R"("localVideoPath":"/data/videos/x.mp4","errorMessage":"下载失败: HTTP 403",)"
        R"("starred":true,"tags":["猫","sunset"],"updatedAt":"2026-01-10T10:31:49.12+08:00"}})");
}
