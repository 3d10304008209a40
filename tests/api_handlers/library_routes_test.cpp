// Stars and tags through their routes, over the real repository and bus.

#include "handler_fixture.h"

#include "api/handler/library_handler.h"
#include "api/handler/queue_handler.h"
#include "api/handler/task_handler.h"
#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "repository/task_repository.h"

#include <boost/json.hpp>

using namespace reelvane;
using namespace reelvane::testutil;
namespace json = boost::json;

namespace {

// The owner of the tasks made here; "key-b" in the tests is a second key that owns none of them.
constexpr const char* kKey = "key-a";

// The handlers are called directly, without the router. Both sit on the same repository, so a mark
// set through library_ shows up in the next list from tasks_.
class LibraryRoutes : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        startProgram();
        tasks_ = api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings);
        // Built without the callback for request fields; the test that patches a prompt replaces
        // library_ with a handler that has one. patch() reads the member on each call, so it
        // follows the replacement.
        library_ = api::handler::NewLibraryHandler(c_.taskRepo, c_.eventBus, c_.settings,
                                                   c_.downloadHandler->partialDir());
    }

    // Submits a task through the real route, so that its row is complete, and then overwrites the
    // status in the database. That reaches states such as Failed without a worker.
    std::string taskIn(std::string_view status) {
        auto req = makeRequest(
            R"({"provider":"sora2m","model":"sora-2","prompt":"小猫跳舞","duration":10,"aspectRatio":"16:9"})",
            kKey);
        const std::string id(bodyJson(tasks_->Submit(req)).at("taskId").as_string());
        // EXPECT, not ASSERT: googletest's fatal assertions return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_TRUE(c_.taskRepo->Update(id, {{"status", status}}));
        return id;
    }

    api::Response patch(const std::string& id, std::string body, std::string key = kKey) {
        auto req = makeRequest(std::move(body), std::move(key), {{"id", id}});
        return library_->PatchTask(req);
    }

    // The query goes in as raw text, so its parsing is tested too. Meant for queries that must
    // succeed: a status other than 200 fails the test here.
    json::value list(std::string query) {
        auto req = makeRequest({}, kKey, {}, std::move(query));
        const auto res = tasks_->List(req);
        EXPECT_EQ(res.status, 200) << res.body;
        return bodyJson(res);
    }

    std::shared_ptr<api::handler::TaskHandler> tasks_;
    std::shared_ptr<api::handler::LibraryHandler> library_;
};

} // namespace

TEST_F(LibraryRoutes, MarksAnyStateAnswerTheTaskAndAnnounceIt) {
    auto inbox = c_.eventBus->Subscribe();
    for (const auto status : {model::TaskStatus::Pending, model::TaskStatus::Processing,
                              model::TaskStatus::Completed, model::TaskStatus::Failed,
                              model::TaskStatus::Cancelled}) {
        SCOPED_TRACE(std::string(status));
        const std::string id = taskIn(status);
        // Three tags go in and two come out: the spaces around 猫 are trimmed, and "sunset" is
        // dropped because it equals "Sunset" apart from case. The first spelling and the order are
        // kept.
        const auto res = patch(id, R"({"starred":true,"tags":[" 猫 ","Sunset","sunset"]})");
        ASSERT_EQ(res.status, 200) << res.body;
        const auto task = bodyJson(res);
        EXPECT_EQ(task.at("id"), id.c_str());
        EXPECT_EQ(task.at("starred"), true);
        EXPECT_EQ(task.at("tags"), json::parse(R"(["猫","Sunset"])"));
        EXPECT_EQ(task.at("status"), status.data());

        // Only the named field changes.
        const auto unstarred = bodyJson(patch(id, R"({"starred":false})"));
        EXPECT_EQ(unstarred.at("starred"), false);
        EXPECT_EQ(unstarred.at("tags"), json::parse(R"(["猫","Sunset"])"));

        // The loop empties the inbox and keeps the newest message, which must tell of the second
        // patch (starred false), not the first. Emptying it also lets the next status begin
        // without leftovers.
        std::optional<eventbus::Message> last;
        while (auto m = inbox->tryReceive())
            last = *m;
        ASSERT_TRUE(last);
        const auto data = json::parse(**last).at("data");
        EXPECT_EQ(data.at("id"), id.c_str());
        EXPECT_EQ(data.at("starred"), false);
    }
}

TEST_F(LibraryRoutes, RefusesBadTagsUnknownAndForeignTasks) {
    const std::string id = taskIn(model::TaskStatus::Completed);
    // The length and number cases sit just past their limits: 33 characters against 32, 11 tags
    // against 10. The text for an overlong tag quotes that tag.
    const struct {
        std::string body;
        int status;
        std::string error;
    } cases[] = {
        {R"({"tags":[""]})", 400, "标签不能为空"},
        {R"({"tags":[")" + std::string(33, 'x') + R"("]})", 400,
         "标签过长，最多 32 个字符: " + std::string(33, 'x')},
        {R"({"tags":["a\nb"]})", 400, "标签不能包含控制字符"},
        {R"({"tags":["1","2","3","4","5","6","7","8","9","10","11"]})", 400, "标签最多 10 个"},
        {R"({})", 400, "没有要修改的字段"},
    };
    for (const auto& c : cases) {
        const auto res = patch(id, c.body);
        EXPECT_EQ(res.status, c.status) << c.body;
        EXPECT_EQ(bodyJson(res).at("error"), c.error.c_str()) << c.body;
    }
    EXPECT_EQ(patch(id, R"({"starred":"yes"})").status, 400);
    // A task of another key and an id that does not exist get the same status and the same text,
    // so the answer does not reveal that the task exists.
    for (const auto& [taskId, key] : {std::pair<std::string, std::string>{id, "key-b"},
                                      {"no-such-task", kKey}}) {
        const auto res = patch(taskId, R"({"starred":true})", key);
        EXPECT_EQ(res.status, 404);
        EXPECT_EQ(bodyJson(res).at("error"), "任务不存在");
    }
    // Nothing of it landed.
    const auto task = c_.taskRepo->GetByID(id).value();
    EXPECT_FALSE(task.Starred);
    EXPECT_TRUE(task.Tags.empty());
}

TEST_F(LibraryRoutes, ListFiltersAndTagSummary) {
    const std::string a = taskIn(model::TaskStatus::Completed);
    const std::string b = taskIn(model::TaskStatus::Completed);
    taskIn(model::TaskStatus::Completed);
    // Now a is starred with Cat and dog, b has cat, and the third task has no marks. So tag=CAT
    // finds a and b, adding starred=1 leaves a, and no filter finds three.
    ASSERT_EQ(patch(a, R"({"starred":true,"tags":["Cat","dog"]})").status, 200);
    ASSERT_EQ(patch(b, R"({"tags":["cat"]})").status, 200);

    const auto starred = list("starred=1");
    EXPECT_EQ(starred.at("total"), 1);
    EXPECT_EQ(starred.at("items").at(0).at("id"), a.c_str());
    const auto cats = list("tag=CAT");
    EXPECT_EQ(cats.at("total"), 2);
    EXPECT_EQ(list("tag=cat&starred=1").at("total"), 1);
    EXPECT_EQ(list("").at("total"), 3);

    auto req = makeRequest({}, kKey);
    const auto summary = library_->ListTags(req);
    ASSERT_EQ(summary.status, 200);
    // "Cat" and "cat" count as one tag with two tasks, shown in a's spelling.
    EXPECT_EQ(bodyJson(summary),
              json::parse(R"({"tags":[{"tag":"Cat","count":2},{"tag":"dog","count":1}]})"));
    auto other = makeRequest({}, "key-b");
    EXPECT_EQ(bodyJson(library_->ListTags(other)), json::parse(R"({"tags":[]})"));
}

// One PATCH route for both kinds of change: the request of a queued task, the marks of any.
TEST_F(LibraryRoutes, RequestFieldsOnlyForQueuedTasksMarksForAny) {
    const auto queue = api::handler::NewQueueHandler(c_.taskService, c_.queueControl,
                                                     c_.queueSender);
    // The last argument takes over the request fields of a patch. The lambda holds its own
    // shared_ptr, so the queue handler lives as long as the library handler keeps the callback.
    library_ = api::handler::NewLibraryHandler(
        c_.taskRepo, c_.eventBus, c_.settings, c_.downloadHandler->partialDir(),
        [queue](api::Request& r) { return queue->Edit(r); });
    // The queue route takes a JSON array of tasks, where Submit takes a single object. Sending is
    // not started, so the task stays queued while the test edits it.
    auto queued = makeRequest(
        R"([{"provider":"sora2m","model":"sora-2","prompt":"原来的","duration":10,"aspectRatio":"16:9"}])",
        kKey);
    const auto answer = bodyJson(queue->Queue(queued));
    const std::string id(answer.at("results").at(0).at("taskId").as_string());

    const auto both = patch(id, R"({"prompt":"改过的","starred":true,"tags":["猫"]})");
    ASSERT_EQ(both.status, 200) << both.body;
    const auto task = bodyJson(both);
    EXPECT_EQ(task.at("prompt"), "改过的");
    EXPECT_EQ(task.at("starred"), true);
    EXPECT_EQ(task.at("tags"), json::parse(R"(["猫"])"));
    EXPECT_EQ(task.at("queuePosition"), 1);

    // A task that has left the queue takes marks, not request fields; a refused edit marks nothing.
    const std::string done = taskIn(model::TaskStatus::Completed);
    const auto refused = patch(done, R"({"prompt":"x","starred":true})");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(bodyJson(refused).at("error"), "只能修改排队中的任务");
    EXPECT_FALSE(c_.taskRepo->GetByID(done).value().Starred);
    EXPECT_EQ(patch(done, R"({"starred":true})").status, 200);
    // Bad tags refuse the whole change before anything is edited.
    EXPECT_EQ(patch(id, R"({"prompt":"再改","tags":[""]})").status, 400);
    EXPECT_EQ(c_.taskRepo->GetByID(id).value().Prompt, "改过的");
}

namespace {

namespace fs = std::filesystem;

// Tasks with downloaded files of known sizes, completed some days ago.
class CleanupRoutes : public LibraryRoutes {
protected:
    struct Made {
        std::string id;
        std::int64_t bytes = 0; // video, sidecar and thumbnail
        fs::path video;
    };

    // Stands in for a finished download: writes the files and stores a matching row. The name is
    // used for all three files, so it must be unique within a test. videoDir moves the video and
    // the sidecar; the thumbnail stays in the configured folder.
    Made downloaded(const std::string& name, int daysAgo, std::size_t size, bool starred = false,
                    std::optional<fs::path> videoDir = std::nullopt) {
        const auto cfg = settings();
        const fs::path video = videoDir.value_or(cfg.VideoDir) / (name + ".mp4");
        const fs::path thumb = fs::path(cfg.ThumbDir) / (name + ".jpg");
        fs::create_directories(video.parent_path());
        fs::create_directories(thumb.parent_path());
        writeFile(video, std::string(size, 'v'));
        writeFile(video.string() + ".json", "{}");
        writeFile(thumb, "jpg");
        model::Task t;
        t.APIKey = kKey;
        t.ProviderID = "p";
        t.ModelID = "m";
        t.Prompt = name;
        t.Status = model::TaskStatus::Completed;
        t.DownloadStatus = model::DownloadStatus::Completed;
        t.VideoURL = mock_->baseUrl() + "/media/video/" + name + ".mp4";
        t.LocalVideoPath = video.string();
        t.LocalThumbPath = thumb.string();
        t.Starred = starred;
        // The files are new on disk however old the task is meant to be, so its age lies in this
        // field.
        t.CompletedAt = Timestamp{nowUtc().at - std::chrono::days(daysAgo), {}};
        EXPECT_TRUE(c_.taskRepo->Create(t));
        // 2 bytes of "{}" and 3 of "jpg" come on top of the video: size 1000 gives 1005. The ID is
        // read after Create, which fills it in.
        return {t.ID, std::int64_t(size + 2 + 3), video};
    }

    api::Response cleanup(std::string body) {
        auto req = makeRequest(std::move(body), kKey);
        return library_->Cleanup(req);
    }

    std::vector<std::string> ids(const json::value& answer) {
        std::vector<std::string> out;
        for (const auto& id : answer.at("taskIds").as_array())
            out.emplace_back(id.as_string());
        return out;
    }
};

} // namespace

TEST_F(CleanupRoutes, ByAgeAndSizeOldestFirstNeverStarredNorOutsideTheFolders) {
    const Made a = downloaded("a", 10, 1000);
    const Made e = downloaded("e", 8, 1000, false, *dir_ / "elsewhere");
    const Made b = downloaded("b", 5, 1000, true);
    const Made c = downloaded("c", 3, 2000);
    const Made d = downloaded("d", 1, 500);
    // e's thumbnail lies inside the folders: it counts, though e cannot be cleaned up.
    const std::int64_t eInside = 3;
    // 1005 + 1005 + 2005 + 505 + 3 = 4523 bytes. e's video and sidecar lie outside the folders and
    // do not count.
    const std::int64_t total = a.bytes + b.bytes + c.bytes + d.bytes + eInside;

    // In the second case 1005 + 505 + 3 = 1513 bytes may stay. Of 4523, dropping a leaves 3518, e
    // is skipped, b is passed over as starred, and dropping c leaves exactly 1513, so d stays. The
    // third case shows that one limit is enough: the size is met, but a is still too old. In the
    // fourth, usage equal to keepBytes needs no removal, so nothing is skipped either.
    const struct {
        std::string body;
        std::vector<std::string> removed;
        std::int64_t skipped;
    } cases[] = {
        {R"({"olderThanDays":4,"dryRun":true})", {a.id}, 1},
        {R"({"keepBytes":)" + std::to_string(b.bytes + d.bytes + eInside) + "}", {a.id, c.id}, 1},
        {R"({"olderThanDays":4,"keepBytes":1000000})", {a.id}, 1},
        {R"({"olderThanDays":20,"keepBytes":)" + std::to_string(total) + "}", {}, 0},
        {R"({"keepBytes":0,"dryRun":true})", {a.id, c.id, d.id}, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.body);
        const auto res = cleanup(k.body);
        ASSERT_EQ(res.status, 200) << res.body;
        const auto answer = bodyJson(res);
        // Three of the cases send no dryRun and still get true: deleting takes an explicit false.
        EXPECT_EQ(answer.at("dryRun"), true);
        EXPECT_EQ(ids(answer), k.removed);
        EXPECT_EQ(answer.at("count").as_int64(), std::int64_t(k.removed.size()));
        EXPECT_EQ(answer.at("skipped").as_int64(), k.skipped);
        EXPECT_EQ(answer.at("starredBytes").as_int64(), b.bytes);
    }
    // Dry runs removed nothing.
    for (const auto* m : {&a, &b, &c, &d, &e})
        EXPECT_TRUE(fs::exists(m->video));

    // keepBytes 0 leaves no allowance, yet 1008 bytes remain: the starred b with 1005 and the 3 of
    // e's thumbnail.
    const auto real = bodyJson(cleanup(R"({"keepBytes":0,"dryRun":false})"));
    EXPECT_EQ(ids(real), (std::vector<std::string>{a.id, c.id, d.id}));
    EXPECT_EQ(real.at("bytes").as_int64(), a.bytes + c.bytes + d.bytes);
    EXPECT_EQ(real.at("remainingBytes").as_int64(), b.bytes + eInside);
    EXPECT_EQ(real.at("failed").as_int64(), 0);
    for (const auto* m : {&a, &c, &d}) {
        EXPECT_FALSE(fs::exists(m->video));
        EXPECT_FALSE(fs::exists(m->video.string() + ".json"));
        // The row outlives its files: the status becomes "removed" and both paths are cleared, so
        // the row no longer points at deleted files.
        const auto t = c_.taskRepo->GetByID(m->id).value();
        EXPECT_EQ(t.DownloadStatus, "removed");
        EXPECT_FALSE(t.LocalVideoPath);
        EXPECT_FALSE(t.LocalThumbPath);
    }
    for (const auto* m : {&b, &e}) {
        EXPECT_TRUE(fs::exists(m->video));
        EXPECT_EQ(c_.taskRepo->GetByID(m->id).value().DownloadStatus, "completed");
    }
    EXPECT_FALSE(fs::exists(fs::path(settings().ThumbDir) / "a.jpg"));
    EXPECT_TRUE(fs::exists(fs::path(settings().ThumbDir) / "b.jpg"));
    // Nothing is left to do, and another key's request touches none of it.
    EXPECT_EQ(bodyJson(cleanup(R"({"keepBytes":0,"dryRun":false})")).at("count"), 0);
    auto other = makeRequest(R"({"keepBytes":0,"dryRun":false})", "key-b");
    EXPECT_EQ(bodyJson(library_->Cleanup(other)).at("count"), 0);
}

TEST_F(CleanupRoutes, ARemovedVideoDownloadsAgainFromItsLink) {
    const Made a = downloaded("ext-again", 10, 1000);
    const Made img = downloaded("img", 10, 100);
    // Replaces the link by a local path without a host, which offers nothing to download from once
    // the file is gone.
    ASSERT_TRUE(c_.taskRepo->Update(img.id, {{"video_url", "/images/img.png"}}));
    ASSERT_EQ(bodyJson(cleanup(R"({"olderThanDays":1,"dryRun":false})")).at("count"), 2);
    auto req = makeRequest({}, kKey, {{"id", a.id}});
    ASSERT_EQ(tasks_->TriggerDownload(req).status, 200);
    // The queue is not running, so the download job is carried out by hand, with the task id as
    // its payload.
    ASSERT_TRUE(c_.downloadHandler->ProcessTask(
        {}, R"({"taskId":")" + a.id + R"("})"));
    const auto t = c_.taskRepo->GetByID(a.id).value();
    EXPECT_EQ(t.DownloadStatus, "completed");
    ASSERT_TRUE(t.LocalVideoPath);
    EXPECT_TRUE(fs::exists(*t.LocalVideoPath));

    // A generated image has no link to fetch it from again.
    auto again = makeRequest({}, kKey, {{"id", img.id}});
    const auto refused = tasks_->TriggerDownload(again);
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(bodyJson(refused).at("error"), "文件已清理，没有可重新下载的地址");
}

TEST_F(CleanupRoutes, RefusesUnclearRequests) {
    const Made a = downloaded("a", 10, 1000);
    // An empty error text means that only the status is checked. A body without a limit is refused
    // even with dryRun false, so it cannot be taken for "remove everything". Zero is a valid
    // limit, as the request after the loop shows.
    const struct {
        std::string body, error;
    } cases[] = {
        {"{}", "请指定 olderThanDays 或 keepBytes"},
        {R"({"dryRun":false})", "请指定 olderThanDays 或 keepBytes"},
        {R"({"olderThanDays":-1})", "olderThanDays 必须是不小于 0 的整数"},
        {R"({"olderThanDays":1.5})", "olderThanDays 必须是不小于 0 的整数"},
        {R"({"olderThanDays":"7"})", "olderThanDays 必须是不小于 0 的整数"},
        {R"({"keepBytes":-5})", "keepBytes 必须是不小于 0 的整数"},
        {R"({"keepBytes":"1GB"})", "keepBytes 必须是不小于 0 的整数"},
        {R"({"keepBytes":1,"dryRun":"no"})", ""},
        {"[]", ""},
    };
    for (const auto& k : cases) {
        const auto res = cleanup(k.body);
        EXPECT_EQ(res.status, 400) << k.body;
        if (!k.error.empty()) {
            EXPECT_EQ(bodyJson(res).at("error"), k.error.c_str()) << k.body;
        }
    }
    // Without dryRun nothing is removed.
    EXPECT_EQ(bodyJson(cleanup(R"({"keepBytes":0})")).at("count"), 1);
    EXPECT_TRUE(fs::exists(a.video));
}

TEST_F(CleanupRoutes, StorageCountsTheFoldersOnceAndTheDisk) {
    const Made a = downloaded("a", 1, 4000);
    // No task refers to this file, yet its 10 bytes count: usage is what lies in the folders, not
    // what the rows add up to.
    writeFile(fs::path(settings().ImageDir) / "up.png", std::string(10, 'i'));
    auto req = makeRequest({}, kKey);
    const auto answer = bodyJson(library_->Storage(req));
    std::int64_t sum = 0;
    std::vector<std::string> names;
    for (const auto& f : answer.at("folders").as_array()) {
        names.emplace_back(f.at("name").as_string());
        sum += f.at("bytes").as_int64();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"videos", "thumbnails", "images", "partial"}));
    // The total must equal the sum of the folders, here 4005 + 10 = 4015. A folder or file counted
    // twice would break one of the two checks.
    EXPECT_EQ(answer.at("usedBytes").as_int64(), sum);
    EXPECT_EQ(sum, a.bytes + 10);
    EXPECT_GT(answer.at("freeBytes").as_int64(), 0);
    EXPECT_GE(answer.at("diskBytes").as_int64(), answer.at("freeBytes").as_int64());
}
