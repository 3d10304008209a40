// Downloads that meet trouble on the media host: retried, resumed, refreshed, never half-served.

#include "testsupport/components_fixture.h"

#include "config/config_store.h"
#include "config/paths.h"
#include "mock-gateway/fixtures.h"
#include "model/status.h"
#include "queue/handlers/download_handler.h"
#include "queue/handlers/poll_handler.h"
#include "queue/log_capture.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "service/task_service.h"
#include "support/logger.h"
#include "testsupport/http_server.h"
#include "testsupport/media_bytes.h"

#include <future>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using mockgateway::Channel;

namespace {

// Both opening the folder and stepping through it take an error_code, so a folder that was never
// created reads as empty, just like one with nothing in it. The names are sorted because directory
// order is unspecified.
std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The program is built but its queue is not started, so each test decides when a job runs. Tests
// call the real handlers themselves and then read the result back from the database, the two
// folders and the mock's request log.
class DownloadResume : public ComponentsFixture {
protected:
    void SetUp() override {
        ComponentsFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it is checked
        // here before `dir_` and the settings are used.
        if (HasFatalFailure())
            return;
        app::ComponentOptions options;
        // Three delays allow four attempts: the first, and one after each delay. The request
        // counts expected in the retry table depend on this, so a change to the number of delays
        // changes them too.
        options.download = {.transferLimit = 10s,
                            .stallTimeout = 1s,
                            .retryDelays = {20ms, 20ms, 20ms},
                            .partialDir = *dir_ / "partial"};
        buildProgram(mockSettings(), options);
    }

    fs::path videoDir() const { return settings().VideoDir; }
    fs::path partialDir() const { return *dir_ / "partial"; }

    // A completed task whose video lies on the mock's media host.
    std::string completedTask(const std::string& externalId) {
        // Nothing here sets the id; it is read from the task after Create. The check is an EXPECT
        // because the fatal ASSERT macros cannot be used in a function that returns a value.
        model::Task task;
        task.APIKey = "key-1";
        task.ProviderID = "p";
        task.ModelID = "m";
        task.Prompt = "雪地";
        task.Status = model::TaskStatus::Completed;
        task.ExternalTaskID = externalId;
        task.VideoURL = mock_->baseUrl() + "/media/video/" + externalId + ".mp4";
        EXPECT_TRUE(c_.taskRepo->Create(task));
        return task.ID;
    }

    // One download to its end. The queue is not running here, so a retry it schedules is taken
    // out of the queue and run at once.
    void download(const std::string& id, std::stop_token token = {}) {
        const auto payload = queue::encodePayload(queue::DownloadPayload{id});
        ASSERT_TRUE(c_.downloadHandler->ProcessTask(token, payload));
        // DropTask returns how many jobs it removed, so the loop ends as soon as an attempt
        // schedules no further one. The cap of ten keeps a download that reschedules itself
        // forever from hanging the test; the HasJob check after the loop then reports it.
        for (int i = 0; i < 10 && c_.memQueue->DropTask(id) > 0; ++i)
            ASSERT_TRUE(c_.downloadHandler->ProcessTask(token, payload));
        EXPECT_FALSE(c_.memQueue->HasJob(queue::TaskTypeDownload, id));
    }

    // An unknown id makes value() throw, which fails the test instead of yielding an empty task.
    model::Task readTask(const std::string& id) { return c_.taskRepo->GetByID(id).value(); }
};

// Each row sets one kind of trouble and gives the number of requests it should cost. With two
// server errors the third request gets the file; with ten, the four attempts run out and the last
// status becomes the error text. A 403 is not tried again, so it costs one request.
TEST_F(DownloadResume, TransientTroubleIsRetriedAndOtherTroubleIsNot) {
    struct Case {
        const char* name;
        mockgateway::Failures media;
        bool stored;
        std::string error; // the task's error text when not stored
        std::size_t requests;
    };
    const Case cases[] = {
        {"connection dropped mid-body", {.dropOnceAfterBytes = 1000}, true, "", 2},
        {"server errors for a while", {.serverErrors = 2}, true, "", 3},
        {"server errors all along", {.serverErrors = 10}, false, "下载失败: HTTP 503", 4},
        {"rate limited all along",
         {.serverErrors = 10, .serverErrorStatus = 429},
         false,
         "下载失败: HTTP 429",
         4},
        {"refused, no fresh address to be had",
         {.rejectStatus = 403},
         false,
         "下载失败: HTTP 403",
         1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row can leave failures unspent: of ten server errors only four are met. Clearing them
        // keeps one row's trouble out of the next.
        mock_->clearFailures();
        mock_->setFailures(Channel::Media, c.media);
        // The mock's request log is not emptied between rows, so a row's own requests are counted
        // as a difference.
        const std::size_t before = mock_->requests(Channel::Media).size();
        const std::string id = completedTask("ext-" + std::to_string(++n));
        download(id);

        const model::Task t = readTask(id);
        const auto reqs = mock_->requests(Channel::Media);
        EXPECT_EQ(reqs.size() - before, c.requests);
        if (c.stored) {
            EXPECT_EQ(t.DownloadStatus, model::DownloadStatus::Completed);
            EXPECT_FALSE(t.ErrorMessage) << "an interruption survived is no error any more";
            ASSERT_TRUE(t.LocalVideoPath);
            // The stored file is not byte for byte what the host served, because the task's record
            // is written into it. Hence the comparison that allows for the stamp.
            EXPECT_TRUE(isStampedCopy(readFile(*t.LocalVideoPath), mockgateway::sampleVideo()));
            EXPECT_EQ(fs::path(*t.LocalVideoPath).parent_path(), videoDir());
        } else {
            EXPECT_EQ(t.DownloadStatus, model::DownloadStatus::Failed);
            EXPECT_EQ(t.ErrorMessage.value_or(""), c.error);
        }
        // Success and final failure alike must leave nothing behind; a part is kept only for a
        // download that can still go on.
        EXPECT_TRUE(names(partialDir()).empty()) << ::testing::PrintToString(names(partialDir()));
    }
    // A resumed download asked only for what it lacked.
    const auto all = mock_->requests(Channel::Media);
    // These indices rely on the dropped connection being the first row. Request 0 broke off after
    // 1000 bytes, which are offsets 0 to 999, so request 1 has to start at offset 1000.
    EXPECT_EQ(all[1].header("Range"), "bytes=1000-");
    // If-Range carries the entity tag of the first answer, quotes included. A host whose file has
    // changed then sends the whole new file instead of a tail that does not fit the part on disk.
    EXPECT_EQ(all[1].header("If-Range"), "\"sample-video\"");
    // Only finished videos, each with its record beside it, ever reached the served folder.
    for (const auto& name : names(videoDir()))
        EXPECT_TRUE((name.ends_with(".mp4") || name.ends_with(".mp4.json")) &&
                    !name.starts_with("."))
            << name;
    // Two of the five rows end with a stored video, and each leaves an .mp4 and its .json.
    EXPECT_EQ(names(videoDir()).size(), 4u);
}

TEST_F(DownloadResume, AStoppedDownloadKeepsItsPartOutOfSightAndTheNextJobContinuesIt) {
    mock_->setFailures(Channel::Media, {.stallAfterBytes = 1000});
    const std::string id = completedTask("ext-stall");
    std::stop_source stop;
    // The transfer blocks on the stalled host, so it runs on a second thread while this one
    // watches the disk. The lambda borrows `id` and `stop`; both are declared before the future,
    // whose destructor waits for the thread, so they outlive it even if an assertion leaves early.
    auto job = std::async(std::launch::async, [&] { download(id, stop.get_token()); });

    const fs::path partial = partialDir() / (id + ".video");
    // Waits up to five seconds (500 times 10 ms). The size is checked as well as the existence,
    // since the file can appear before its bytes do.
    for (int i = 0; i < 500 && (!fs::exists(partial) || fs::file_size(partial) < 1000); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(partial));
    EXPECT_TRUE(names(videoDir()).empty()) << "half a video in the served folder";
    stop.request_stop();
    // Waiting for the job here makes sure the handler has written its last status before the task
    // is read.
    job.get();
    // A stop is not a failure: the task goes back to pending and its 1000 bytes stay for the next
    // job.
    EXPECT_EQ(readTask(id).DownloadStatus, model::DownloadStatus::Pending);
    EXPECT_EQ(fs::file_size(partial), 1000u);

    mock_->clearFailures();
    // This is a separate job, so the part on disk is what lets it ask for byte 1000 onwards.
    download(id);
    const model::Task t = readTask(id);
    ASSERT_EQ(t.DownloadStatus, model::DownloadStatus::Completed);
    EXPECT_TRUE(isStampedCopy(readFile(*t.LocalVideoPath), mockgateway::sampleVideo()));
    EXPECT_EQ(mock_->requests(Channel::Media).back().header("Range"), "bytes=1000-");
    EXPECT_TRUE(names(partialDir()).empty());
}

TEST_F(DownloadResume, AnExpiredLinkIsReplacedByOneFreshPoll) {
    service::CreateTaskRequest req;
    req.Provider = "sora2z";
    req.Model = "sora-2-all";
    req.Prompt = "雪地";
    req.Duration = 10;
    req.AspectRatio = "16:9";
    const auto submitted = c_.taskService->Submit({}, "key-1", req);
    ASSERT_TRUE(submitted.Success) << submitted.Error;
    const std::string id = submitted.TaskID;
    const auto poll = queue::encodePayload(queue::PollPayload{id});
    // With the queue stopped, the polls are made by hand until the task is completed, five at
    // most.
    for (int i = 0; i < 5 && readTask(id).Status != model::TaskStatus::Completed; ++i)
        ASSERT_TRUE(c_.pollHandler->ProcessTask({}, poll));
    const std::string oldUrl = readTask(id).VideoURL.value_or("");
    ASSERT_FALSE(oldUrl.empty());

    mock_->setFailures(Channel::Media, {.expireOnce = true});
    // The submission and the polls above are already in this log, so only its growth during the
    // download counts.
    const std::size_t queries = mock_->requests(Channel::Z).size();
    download(id);

    const model::Task t = readTask(id);
    ASSERT_EQ(t.DownloadStatus, model::DownloadStatus::Completed) << t.ErrorMessage.value_or("");
    EXPECT_TRUE(isStampedCopy(readFile(*t.LocalVideoPath), mockgateway::sampleVideo()));
    // The new address must also be stored with the task, not just used for this one transfer.
    EXPECT_NE(t.VideoURL.value_or(""), oldUrl);
    EXPECT_EQ(mock_->requests(Channel::Z).size(), queries + 1) << "one fresh poll";
}

TEST_F(DownloadResume, PartialFilesOfVanishedTasksAreCleanedUp) {
    fs::create_directories(partialDir());
    // An id in the usual form for which no task exists. Both its part and the .meta file beside it
    // have to go.
    const std::string gone = "0b5f1a2c-3d4e-4f60-8a7b-9c0d1e2f3a4b";
    writeFile(partialDir() / (gone + ".video"), "old bytes");
    writeFile(partialDir() / (gone + ".video.meta"), "{}");
    const std::string id = completedTask("ext-clean");
    // No clean-up is called for by name: it has to happen in the course of an ordinary download of
    // another task.
    download(id);
    EXPECT_EQ(readTask(id).DownloadStatus, model::DownloadStatus::Completed);
    EXPECT_TRUE(names(partialDir()).empty());
}

// A media host that never stops sending fails the video at `max_download_mb`, and costs a
// thumbnail its 20 MB cap; nothing of either is left on disk.
TEST_F(DownloadResume, EndlessBodiesStopAtTheirCap) {
    // The handler already exists at this point, so the new cap takes effect only if it is read
    // from the settings at download time.
    ASSERT_TRUE(c_.settings->update([](config::Config& c) {
        c.MaxDownloadMB = 1;
        return Status{};
    }));
    // The generator hands out 64 KiB pieces and never ends. Only /announced.mp4 states a length, 2
    // << 20 or 2,097,152 bytes, which is over the 1 MB cap before any body arrives. The other
    // paths state none, so only counting the received bytes can stop them.
    HttpServer endless([](const HttpRequest& r) {
        HttpReply reply;
        if (r.target == "/announced.mp4")
            reply.contentLength = 2 << 20;
        reply.bodyGenerator = [] { return std::string(64 * 1024, 'v'); };
        return reply;
    });
    for (const std::string name : {"endless.mp4", "announced.mp4"}) {
        SCOPED_TRACE(name);
        const std::string id = completedTask("ext-" + name.substr(0, name.find('.')));
        // The task was created with an address on the mock; this points it at the endless server
        // instead.
        ASSERT_TRUE(c_.taskRepo->Update(id, {{"video_url", endless.url("/" + name)}}));
        download(id);
        const model::Task t = readTask(id);
        EXPECT_EQ(t.DownloadStatus, model::DownloadStatus::Failed);
        EXPECT_EQ(t.ErrorMessage.value_or(""), "下载失败: 文件超过 1 MB");
        EXPECT_TRUE(names(partialDir()).empty()) << ::testing::PrintToString(names(partialDir()));
        EXPECT_TRUE(names(videoDir()).empty());
    }

    // Here the video comes from the mock and fits under the 1 MB cap. The thumbnail is held to its
    // own 20 MB, whatever the setting says, and losing it does not fail the download: the log
    // alone tells of it.
    const std::string id = completedTask("ext-thumb");
    ASSERT_TRUE(c_.taskRepo->Update(id, {{"thumbnail_url", endless.url("/thumb.jpg")}}));
    download(id);
    const model::Task t = readTask(id);
    EXPECT_EQ(t.DownloadStatus, model::DownloadStatus::Completed);
    EXPECT_FALSE(t.LocalThumbPath);
    EXPECT_TRUE(names(settings().ThumbDir).empty());
    // The expected text goes through the logger's own quoting, because the message contains
    // spaces.
    EXPECT_NE(readFile(config::LogPath())
                  .find("msg=下载缩略图失败 taskId=" + id +
                        " error=" + log::quoteIfNeeded("文件超过 20 MB")),
              std::string::npos);
}

// A video whose format has no place for the record still completes, with its record beside it.
TEST_F(DownloadResume, AFileWithoutRoomForItsRecordStillCompletesWithItsSidecar) {
    // The space after \xa3 matters: a hex escape takes in every hex digit that follows, so an "a"
    // directly behind it would become part of the escape.
    const std::string webm = "\x1a\x45\xdf\xa3 a webm stream";
    HttpServer host([&](const HttpRequest&) {
        HttpReply reply;
        reply.body = webm;
        return reply;
    });
    const std::string id = completedTask("ext-webm");
    ASSERT_TRUE(c_.taskRepo->Update(id, {{"video_url", host.url("/clip.webm")}}));
    download(id);
    const model::Task t = readTask(id);
    ASSERT_EQ(t.DownloadStatus, model::DownloadStatus::Completed);
    ASSERT_TRUE(t.LocalVideoPath);
    // Compared for plain equality, since a file that cannot take the record must be left exactly
    // as served.
    EXPECT_EQ(readFile(*t.LocalVideoPath), webm);
    EXPECT_NE(readFile(*t.LocalVideoPath + ".json").find("\"prompt\":\"雪地\""), std::string::npos);
    EXPECT_NE(readFile(config::LogPath()).find("msg=写入文件元数据失败 taskId=" + id),
              std::string::npos);
}

// With the queue running, a download waiting to be tried again holds no worker: one worker serves
// another download meanwhile, and a download asked for by hand does not wait out the pause.
class DownloadRetryInTheQueue : public DownloadResume {
protected:
    void SetUp() override {
        // Skips DownloadResume::SetUp on purpose: that one would already build the program with
        // the 20 ms delays.
        ComponentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        app::ComponentOptions options;
        // A single pause of ten minutes cannot run out during the test, so a second attempt can
        // only come from the request made by hand.
        options.download = {.transferLimit = 10s,
                            .stallTimeout = 1s,
                            .retryDelays = {10min},
                            .partialDir = *dir_ / "partial"};
        options.queue.tick = 10ms;
        buildProgram(mockSettings(), options);
        // With just one worker, a pause that occupied it would keep the other download from ever
        // finishing.
        c_.memQueue->Start(1);
    }

    bool downloaded(const std::string& id) {
        return readTask(id).DownloadStatus == model::DownloadStatus::Completed;
    }
};

TEST_F(DownloadRetryInTheQueue, APausedDownloadLeavesItsWorkerFree) {
    mock_->setFailures(Channel::Media, {.serverErrors = 1});
    const std::string paused = completedTask("ext-paused");
    const std::string other = completedTask("ext-other");
    ASSERT_TRUE(c_.memQueue->Enqueue(queue::TaskTypeDownload,
                                     queue::encodePayload(queue::DownloadPayload{paused})));
    // This text shows that the first attempt is over and has used up the only server error, so the
    // other download meets a healthy host.
    ASSERT_TRUE(waitUntil([&] {
        return readTask(paused).ErrorMessage.value_or("").ends_with("(10 分钟 后第 1 次重试)");
    })) << readTask(paused).ErrorMessage.value_or("");

    ASSERT_TRUE(c_.memQueue->Enqueue(queue::TaskTypeDownload,
                                     queue::encodePayload(queue::DownloadPayload{other})));
    ASSERT_TRUE(waitUntil([&] { return downloaded(other); }));
    EXPECT_FALSE(downloaded(paused));
    // While it waits for its retry the task still counts as downloading, neither pending nor
    // failed.
    EXPECT_EQ(readTask(paused).DownloadStatus, model::DownloadStatus::Downloading);
    EXPECT_TRUE(c_.memQueue->HasJob(queue::TaskTypeDownload, paused)) << "the retry waits";
    // One task never has two downloads at once: the waiting retry refuses a second job.
    EXPECT_FALSE(c_.memQueue->Enqueue(queue::TaskTypeDownload,
                                      queue::encodePayload(queue::DownloadPayload{paused})));

    // The plain Enqueue above was refused, yet this request goes through and takes the place of
    // the waiting retry.
    ASSERT_TRUE(c_.taskService->TriggerDownload({}, "key-1", paused));
    ASSERT_TRUE(waitUntil([&] { return downloaded(paused); }));
    EXPECT_TRUE(isStampedCopy(readFile(*readTask(paused).LocalVideoPath), mockgateway::sampleVideo()));
    // Three requests: the failed first attempt, the other video, and the attempt asked for by
    // hand. An empty queue afterwards shows that the ten-minute job is gone as well.
    EXPECT_EQ(mock_->requests(Channel::Media).size(), 3u);
    EXPECT_EQ(c_.memQueue->PendingCount(), 0u);
}
