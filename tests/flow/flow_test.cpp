// A task's whole road through the real wiring: submission, polls, completion, download.

#include "flow/flow_fixture.h"

#include "eventbus/channel_bus.h"
#include "mock-gateway/fixtures.h"
#include "model/status.h"
#include "queue/handlers/file_naming.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "service/task_service.h"
#include "testsupport/media_bytes.h"

#include <boost/json.hpp>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The prompt has punctuation and a space in it to exercise the file naming: "小猫, 在雪地里跳舞!" has to
// come out as "小猫_在雪地里跳舞", with the comma and space merged into one underscore and the final mark
// dropped. A thumbnail is always requested, even from providers that give none.
service::CreateTaskRequest request(std::string provider, std::string model, int duration,
                                   std::string ratio) {
    service::CreateTaskRequest r;
    r.Provider = std::move(provider);
    r.Model = std::move(model);
    r.Prompt = "小猫, 在雪地里跳舞!";
    r.Duration = duration;
    r.AspectRatio = std::move(ratio);
    r.Thumbnail = true;
    return r;
}

bool downloaded(const model::Task& t) {
    return t.DownloadStatus == model::DownloadStatus::Completed;
}

// Arrival times of the requests whose target contains `needle`.
std::vector<steady_clock::time_point> arrivals(const mockgateway::MockGateway& mock,
                                               const std::string& needle) {
    // A search for an external id cannot find the submission, because the id is first known from
    // its answer. It can find more than polls, as a media address may contain the id too.
    std::vector<steady_clock::time_point> out;
    for (const auto& r : mock.requests())
        if (r.target.find(needle) != std::string::npos)
            out.push_back(r.receivedAt);
    return out;
}

} // namespace

class Flow : public FlowFixture {};

// All three tasks are submitted first and then run side by side, so the long waits overlap.
// Afterwards each is checked three ways: the stored row, the files on disk and the messages on the
// bus.
TEST_F(Flow, EveryVideoProviderFromSubmissionToFilesOnDisk) {
    startProgram();
    struct Run {
        service::CreateTaskRequest req;
        std::string taskId, externalId;
        steady_clock::time_point submittedAt;
    };
    std::vector<Run> runs = {{request("sora2m", "sora-2", 10, "16:9")},
                             {request("veo3m", "veo3.1-fast", 8, "9:16")},
                             {request("sora2z", "sora-2-all", 10, "16:9")}};
    for (auto& run : runs) {
        // Taken before the call, so the measured wait includes the time the submission itself
        // needs.
        run.submittedAt = steady_clock::now();
        const auto result = c_.taskService->Submit({}, "key-1", run.req);
        ASSERT_TRUE(result.Success) << run.req.Provider << ": " << result.Error;
        run.taskId = result.TaskID;
        run.externalId = result.ExternalTaskID;
        EXPECT_FALSE(run.externalId.empty());
        // The first poll is some ten seconds away, so the status left by the submission can still
        // be read here.
        EXPECT_EQ(readTask(run.taskId).Status, model::TaskStatus::Submitted);
    }

    for (const auto& run : runs) {
        SCOPED_TRACE(run.req.Provider);
        // The 60 seconds are a limit, not a fixed wait. On a timeout the last read comes back,
        // which is why the condition is tested again on the next line.
        const model::Task t = waitForTask(run.taskId, downloaded, 60s);
        ASSERT_TRUE(downloaded(t)) << t.Status << " / " << t.DownloadStatus;
        EXPECT_EQ(t.Status, model::TaskStatus::Completed);
        EXPECT_EQ(t.Progress, 100);
        // The first poll finds the job still processing and the second finds it completed.
        EXPECT_EQ(t.PollCount, 2);
        EXPECT_FALSE(t.ImageSize) << "a video has a duration, not a picture size";
        ASSERT_TRUE(t.CompletedAt && t.DownloadedAt);
        // Only the M channel tells the expiry and offers a thumbnail.
        const bool mChannel = run.req.Provider != "sora2z";
        EXPECT_EQ(t.ExpiresAt.has_value(), mChannel);

        // The files carry the external id and the cleaned prompt, and hold what the host served.
        const std::string base = run.externalId + "_小猫_在雪地里跳舞";
        const fs::path video = fs::path(dir_->str()) / "data/videos" / (base + ".mp4");
        const fs::path thumb = fs::path(dir_->str()) / "data/thumbnails" / (base + ".jpg");
        EXPECT_EQ(t.LocalVideoPath.value_or(""), video.string());
        EXPECT_TRUE(isStampedCopy(readFile(video), mockgateway::sampleVideo()));
        // The record beside the video is named after the whole file name, as in x.mp4.json, and
        // holds the external id.
        EXPECT_NE(readFile(fs::path(video.string() + ".json")).find(run.externalId),
                  std::string::npos);
        if (mChannel) {
            EXPECT_EQ(t.LocalThumbPath.value_or(""), thumb.string());
            // Unlike the video, the thumbnail is stored unchanged, so plain equality applies.
            EXPECT_EQ(readFile(thumb), mockgateway::sampleImage());
        } else {
            EXPECT_FALSE(t.LocalThumbPath);
        }

        // First poll about 10 s after the submission; the download about 5 s after completion.
        const auto polls = arrivals(*mock_, run.externalId);
        // At least two rather than exactly two, since the list can also hold media requests. Only
        // the first entry is used for timing.
        ASSERT_GE(polls.size(), 2u);
        const auto firstQuery = polls[0];
        // The lower bound leaves 100 ms of slack below the ten seconds, the upper one two seconds
        // for a busy machine.
        EXPECT_GE(firstQuery - run.submittedAt, 9900ms);
        EXPECT_LE(firstQuery - run.submittedAt, 12s);
    }

    // Each task published: one message per poll, then one after the download.
    const auto messages = drainMessages();
    for (const auto& run : runs) {
        // The tasks ran at the same time and their messages are mixed, so they are sorted out by
        // task id before the order is checked.
        std::vector<boost::json::object> mine;
        for (const auto& m : messages) {
            auto v = boost::json::parse(m).as_object();
            EXPECT_EQ(v.at("type").as_string(), "task_update");
            if (v.at("data").as_object().at("id").as_string() == run.taskId)
                mine.push_back(v.at("data").as_object());
        }
        ASSERT_EQ(mine.size(), 3u) << run.req.Provider;
        EXPECT_EQ(mine[0].at("status").as_string(), "processing");
        EXPECT_EQ(mine[1].at("status").as_string(), "completed");
        // Completion is announced before the file exists: this message still says pending and has
        // no local path. A receiver may look for the file only after the third message.
        EXPECT_EQ(mine[1].at("downloadStatus").as_string(), "pending");
        EXPECT_FALSE(mine[1].contains("localVideoPath"));
        EXPECT_EQ(mine[2].at("downloadStatus").as_string(), "completed");
        EXPECT_TRUE(mine[2].contains("localVideoPath"));
    }
}

// Submit itself brings back and stores the picture. When it returns, the task is completed and
// downloaded, and no poll job has been queued.
TEST_F(Flow, ImageProviderFinishesInsideTheSubmission) {
    startProgram();
    auto req = request("geminiimg", "gemini-3-pro-image-preview", 0, "1:1");
    req.ImageSize = "2k";
    const auto result = c_.taskService->Submit({}, "key-1", req);
    ASSERT_TRUE(result.Success) << result.Error;

    const model::Task t = readTask(result.TaskID);
    EXPECT_EQ(t.Status, model::TaskStatus::Completed);
    EXPECT_EQ(t.Progress, 100);
    EXPECT_EQ(t.DownloadStatus, model::DownloadStatus::Completed);
    // A picture is kept in the same two fields as a video, LocalVideoPath and VideoURL.
    ASSERT_TRUE(t.LocalVideoPath && t.VideoURL);
    // The address is a path on this program's own server, built from the stored file's name, not
    // the gateway's address.
    EXPECT_EQ(*t.VideoURL, "/images/" + fs::path(*t.LocalVideoPath).filename().string());
    EXPECT_EQ(readFile(*t.LocalVideoPath), mockgateway::sampleImage());
    EXPECT_EQ(c_.memQueue->PendingCount(), 0u) << "nothing to poll";
    EXPECT_EQ(t.ImageSize.value_or(""), "2K") << "the size the gateway was sent, for the pages";

    // No poll will follow, so the submission itself tells the pages, webhooks and notifications.
    const auto messages = drainMessages();
    ASSERT_EQ(messages.size(), 1u);
    const auto data = boost::json::parse(messages[0]).at("data").as_object();
    EXPECT_EQ(data.at("id").as_string(), result.TaskID);
    EXPECT_EQ(data.at("status").as_string(), "completed");
    EXPECT_EQ(data.at("downloadStatus").as_string(), "completed");
}

TEST_F(Flow, GatewayAndMediaHostFailuresEndAsTaskTexts) {
    // Shortens the pauses between gateway attempts to 20 ms, so that four failing attempts pass
    // quickly.
    startProgram({}, app::ComponentOptions{{httputil::WithRetryDelay(20ms)}, {}});

    // A gateway that keeps failing: four attempts, then the task fails with the last answer.
    mock_->setFailures(mockgateway::Channel::M, {.serverErrors = 10, .serverErrorStatus = 502});
    auto req = request("sora2m", "sora-2", 10, "16:9");
    auto result = c_.taskService->Submit({}, "key-1", req);
    EXPECT_FALSE(result.Success);
    // rfind with position 0 tests for a prefix. What follows "HTTP 502: " comes from the gateway's
    // answer and is left open.
    EXPECT_EQ(result.Error.rfind("超过最大重试次数: HTTP 502: ", 0), 0u) << result.Error;
    EXPECT_EQ(mock_->requests(mockgateway::Channel::M).size(), 4u);
    // A failed submission still returns the id of a stored task, and that row carries the same
    // error text as the result.
    const model::Task failed = readTask(result.TaskID);
    EXPECT_EQ(failed.Status, model::TaskStatus::Failed);
    EXPECT_EQ(failed.ErrorMessage.value_or(""), result.Error);
    const auto told = drainMessages();
    ASSERT_EQ(told.size(), 1u) << "the failure is told as it happens";
    EXPECT_EQ(boost::json::parse(told[0]).at("data").at("status").as_string(), "failed");

    // A media host that refuses the video: the download fails, the task stays completed.
    mock_->clearFailures();
    // The earlier 502s concern the M channel only. This task is made and polled normally, and
    // trouble starts when its finished video is fetched.
    mock_->setFailures(mockgateway::Channel::Media, {.rejectStatus = 403});
    req = request("sora2z", "sora-2-all", 10, "16:9");
    result = c_.taskService->Submit({}, "key-1", req);
    ASSERT_TRUE(result.Success) << result.Error;
    const model::Task t = waitForTask(
        result.TaskID,
        [](const model::Task& t) { return t.DownloadStatus == model::DownloadStatus::Failed; },
        60s);
    // The two statuses are independent: the video was made, so a failed download must not turn the
    // task itself into a failed one.
    EXPECT_EQ(t.Status, model::TaskStatus::Completed);
    EXPECT_EQ(t.DownloadStatus, model::DownloadStatus::Failed);
    EXPECT_EQ(t.ErrorMessage.value_or(""), "下载失败: HTTP 403");
    // is_empty throws for a missing path, so this also checks that the folder exists.
    EXPECT_TRUE(fs::is_empty(fs::path(dir_->str()) / "data/videos"));
}

TEST_F(Flow, StoppingDuringADownloadReturnsPromptlyAndLeavesItPending) {
    startProgram();
    mock_->setFailures(mockgateway::Channel::Media, {.stallAfterBytes = 1000});

    // A completed task is stored directly, which spares the test the submission and the waits
    // between polls.
    model::Task task;
    task.APIKey = "key-1";
    task.ProviderID = "p";
    task.ModelID = "m";
    task.Prompt = "stalled";
    task.Status = model::TaskStatus::Completed;
    task.ExternalTaskID = "ext-stall";
    task.VideoURL = mock_->baseUrl() + "/media/video/ext-stall.mp4";
    ASSERT_TRUE(c_.taskRepo->Create(task));
    c_.memQueue->Enqueue(queue::TaskTypeDownload,
                         queue::encodePayload(queue::DownloadPayload{task.ID}));
    // Stopping makes sense only once a worker is inside the transfer; before that, Stop would
    // merely meet a waiting job.
    ASSERT_EQ(
        waitForTask(
            task.ID, [](const model::Task& t) { return t.DownloadStatus == "downloading"; }, 10s)
            .DownloadStatus,
        "downloading");

    const auto before = steady_clock::now();
    c_.memQueue->Stop();
    // The host never sends the rest, so a Stop that waited for the transfer to finish by itself
    // would break this limit.
    EXPECT_LT(steady_clock::now() - before, 3s);
    // Pending rather than failed, so that the download can be taken up again.
    EXPECT_EQ(readTask(task.ID).DownloadStatus, model::DownloadStatus::Pending);
    EXPECT_TRUE(fs::is_empty(fs::path(dir_->str()) / "data/videos"));
}
