// Stars and tags through their routes, over the real repository and bus.

#include "handler_fixture.h"

#include "api/handler/library_handler.h"
#include "api/handler/task_handler.h"
#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "repository/task_repository.h"

#include <boost/json.hpp>

using namespace reelvane;
using namespace reelvane::testutil;
namespace json = boost::json;

namespace {

constexpr const char* kKey = "key-a";

class LibraryRoutes : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        startProgram();
        tasks_ = api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings);
        library_ = api::handler::NewLibraryHandler(c_.taskRepo, c_.eventBus);
    }

    std::string taskIn(std::string_view status) {
        auto req = makeRequest(
            R"({"provider":"sora2m","model":"sora-2","prompt":"小猫跳舞","duration":10,"aspectRatio":"16:9"})",
            kKey);
        const std::string id(bodyJson(tasks_->Submit(req)).at("taskId").as_string());
        EXPECT_TRUE(c_.taskRepo->Update(id, {{"status", status}}));
        return id;
    }

    api::Response patch(const std::string& id, std::string body, std::string key = kKey) {
        auto req = makeRequest(std::move(body), std::move(key), {{"id", id}});
        return library_->PatchTask(req);
    }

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
    EXPECT_EQ(bodyJson(summary),
              json::parse(R"({"tags":[{"tag":"Cat","count":2},{"tag":"dog","count":1}]})"));
    auto other = makeRequest({}, "key-b");
    EXPECT_EQ(bodyJson(library_->ListTags(other)), json::parse(R"({"tags":[]})"));
}
