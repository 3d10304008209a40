// The task, provider and statistics routes over the real task service and the mock gateway.

#include "handler_fixture.h"

#include "api/handler/stats_handler.h"
#include "api/handler/task_handler.h"
#include "config/config_store.h"
#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "provider/provider.h"
#include "provider/registry.h"
#include "repository/task_repository.h"

#include <boost/json.hpp>

#include <algorithm>
#include <regex>
#include <stop_token>

using namespace reelvane;
using namespace reelvane::testutil;
namespace json = boost::json;

namespace {

constexpr const char* kKeyA = "key-a";
constexpr const char* kKeyB = "key-b";

const std::string kSora2m =
    R"({"provider":"sora2m","model":"sora-2","prompt":"小猫跳舞","duration":10,"aspectRatio":"16:9"})";

class TaskRoutes : public HandlerFixture {
protected:
    // Every test calls this first, as tasks_ and stats_ are null until then. `edit` can change the
    // configuration the program starts with; left empty, it changes nothing.
    void start(const std::function<void(config::Config&)>& edit = {}) {
        startProgram(edit);
        tasks_ = api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings);
        stats_ = api::handler::NewStatsHandler(c_.taskRepo);
    }

    // Submits through the route and gives the new task's id.
    std::string submit(const std::string& body, const std::string& key) {
        // An id does not prove that the gateway took the task: a refused submission also answers
        // 200 with a taskId, while an unknown provider gives none. In that case the result is an
        // empty string, so at() is not reached and can't throw.
        auto req = makeRequest(body, key);
        auto res = tasks_->Submit(req);
        EXPECT_EQ(res.status, 200) << res.body;
        auto v = bodyJson(res);
        EXPECT_TRUE(v.as_object().contains("taskId")) << res.body;
        return v.as_object().contains("taskId") ? std::string(v.at("taskId").as_string()) : "";
    }

    // Takes the route as a member pointer, so Get, Delete, TriggerPoll and TriggerDownload share
    // one way of passing the id and key.
    api::Response onTask(api::Response (api::handler::TaskHandler::*route)(api::Request&),
                         const std::string& id, const std::string& key) {
        auto req = makeRequest({}, key, {{"id", id}});
        // shared_ptr has no ->* operator, hence the raw pointer. The parentheses are needed
        // because a call binds tighter than ->*.
        return (tasks_.get()->*route)(req);
    }

    int64_t listTotal(const std::string& key) {
        auto req = makeRequest({}, key);
        auto res = tasks_->List(req);
        EXPECT_EQ(res.status, 200) << res.body;
        return bodyJson(res).at("total").as_int64();
    }

    std::vector<std::string> providerNames() {
        auto req = makeRequest({}, kKeyA);
        auto res = tasks_->ListProviders(req);
        EXPECT_EQ(res.status, 200);
        std::vector<std::string> names;
        auto v = bodyJson(res);
        // With no provider to list, the route answers null instead of an array, and the result is
        // then an empty vector.
        if (v.is_array())
            for (const auto& p : v.as_array())
                names.emplace_back(p.at("name").as_string());
        // Sorted so that tests can compare against a fixed list whatever order the route uses.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<api::handler::TaskHandler> tasks_;
    std::shared_ptr<api::handler::StatsHandler> stats_;
};

} // namespace

TEST_F(TaskRoutes, SubmitStoresTheTaskUnderTheCallersKeyOnly) {
    start();
    const std::string id = submit(kSora2m, kKeyA);
    ASSERT_FALSE(id.empty());

    auto got = onTask(&api::handler::TaskHandler::Get, id, kKeyA);
    ASSERT_EQ(got.status, 200);
    // Relies on the content type being the first header of the response.
    EXPECT_EQ(got.headers.front().second, "application/json; charset=utf-8");
    auto task = bodyJson(got);
    EXPECT_EQ(task.at("id").as_string(), id);
    EXPECT_EQ(task.at("status").as_string(), "submitted");
    EXPECT_EQ(task.at("provider").at("name").as_string(), "sora2m");
    EXPECT_EQ(task.at("model").at("name").as_string(), "sora-2");

    // Key B sees nothing of key A's task and cannot touch it.
    auto other = onTask(&api::handler::TaskHandler::Get, id, kKeyB);
    EXPECT_EQ(other.status, 404);
    EXPECT_EQ(other.body, R"({"success":false,"error":"任务不存在"})");
    auto del = onTask(&api::handler::TaskHandler::Delete, id, kKeyB);
    EXPECT_EQ(del.status, 404);
    EXPECT_EQ(del.body, R"({"success":false,"error":"任务不存在或无权删除"})");
    // Unlike Get and Delete, the two trigger routes answer another key's task with 500 and the
    // text of the failed lookup.
    for (auto route :
         {&api::handler::TaskHandler::TriggerPoll, &api::handler::TaskHandler::TriggerDownload}) {
        auto res = onTask(route, id, kKeyB);
        EXPECT_EQ(res.status, 500);
        EXPECT_EQ(res.body, R"({"success":false,"error":"record not found"})");
    }
    EXPECT_EQ(listTotal(kKeyB), 0);
    // Deleting everything under key B must count 0 and leave key A's single task in place, which
    // the total after it confirms.
    auto deleteAllB = makeRequest({}, kKeyB);
    EXPECT_EQ(tasks_->DeleteAll(deleteAllB).body,
              R"({"success":true,"message":"已删除所有任务","count":0})");
    EXPECT_EQ(listTotal(kKeyA), 1);

    // Key A's own actions.
    auto poll = onTask(&api::handler::TaskHandler::TriggerPoll, id, kKeyA);
    EXPECT_EQ(poll.status, 200);
    EXPECT_EQ(poll.body, R"({"success":true,"message":"已触发轮询"})");
    // The task has only been submitted, so there is no video to fetch yet and the download is
    // refused, while triggering a poll works.
    auto download = onTask(&api::handler::TaskHandler::TriggerDownload, id, kKeyA);
    EXPECT_EQ(download.status, 500);
    EXPECT_EQ(download.body, R"({"success":false,"error":"任务没有视频URL"})");
    auto own = onTask(&api::handler::TaskHandler::Delete, id, kKeyA);
    EXPECT_EQ(own.body, R"({"success":true,"message":"任务已删除"})");
    // The row is gone after the first delete, so the same key now gets the 404 that a stranger
    // would get.
    EXPECT_EQ(onTask(&api::handler::TaskHandler::Delete, id, kKeyA).status, 404);
    EXPECT_EQ(onTask(&api::handler::TaskHandler::Get, id, kKeyA).status, 404);
}

TEST_F(TaskRoutes, BadBodiesAre400AndStoreNothing) {
    start();
    // One body for each stage that can fail: nothing to parse, a required field left out, and a
    // field of the wrong type.
    const struct {
        std::string body, error;
    } cases[] = {
        {"", "EOF"},
        {R"({"provider":"sora2m","model":"x"})",
         "Key: 'CreateTaskRequest.Prompt' Error:Field validation for 'Prompt' failed on the "
         "'required' tag"},
        {R"({"provider":"sora2m","model":"sora-2","prompt":7})",
         "wrong JSON type for CreateTaskRequest.prompt: expected string, got number"},
    };
    for (const auto& c : cases) {
        auto req = makeRequest(c.body, kKeyA);
        auto res = tasks_->Submit(req);
        EXPECT_EQ(res.status, 400) << c.body;
        // Compares the whole object, so an extra field such as a taskId would fail the test too.
        EXPECT_EQ(bodyJson(res), (json::value{{"success", false}, {"error", c.error}})) << c.body;
    }

    // The third element fails: the batch is refused whole and its first failure is numbered 0.
    auto batch = makeRequest(
        "[" + kSora2m + "," + kSora2m + R"(,{"provider":"sora2m","model":"sora-2"}])", kKeyA);
    auto res = tasks_->SubmitBatch(batch);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(bodyJson(res).at("error").as_string(),
              "[0]: Key: 'CreateTaskRequest.Prompt' Error:Field validation for 'Prompt' failed on "
              "the 'required' tag");
    // The first two elements were valid, so a total of 0 shows that the whole batch is checked
    // before anything is stored or sent.
    EXPECT_EQ(listTotal(kKeyA), 0);
    EXPECT_TRUE(mock_->requests(mockgateway::Channel::M).empty());
}

TEST_F(TaskRoutes, DomainFailuresAre200WithTheResult) {
    start();
    auto unknown = makeRequest(R"({"provider":"nope","model":"m","prompt":"p"})", kKeyA);
    auto res = tasks_->Submit(unknown);
    EXPECT_EQ(res.status, 200);
    // The exact body also shows that an unknown provider yields no taskId, unlike the refusal by
    // the gateway below.
    EXPECT_EQ(res.body, R"({"success":false,"error":"不支持的渠道: nope"})");

    // A refused submission leaves a failed task without an external id.
    mock_->setFailures(mockgateway::Channel::M, {.rejectStatus = 400});
    auto refused = makeRequest(kSora2m, kKeyA);
    auto out = bodyJson(tasks_->Submit(refused));
    EXPECT_FALSE(out.at("success").as_bool());
    const std::string id(out.at("taskId").as_string());
    auto poll = onTask(&api::handler::TaskHandler::TriggerPoll, id, kKeyA);
    // Polling asks the gateway by external id, and a submission it refused never received one.
    EXPECT_EQ(poll.status, 500);
    EXPECT_EQ(poll.body, R"({"success":false,"error":"任务没有外部ID"})");
}

TEST_F(TaskRoutes, BatchesAnswerEveryResultInOrder) {
    start();
    auto empty = makeRequest("[]", kKeyA);
    auto res = tasks_->SubmitBatch(empty);
    EXPECT_EQ(res.status, 200);
    // An empty array is a valid batch: the counts are 0 and results is an empty array, not null.
    EXPECT_EQ(res.body, R"({"total":0,"successCount":0,"failedCount":0,"results":[]})");

    // The bad element sits between two good ones, so finding its error at index 1 shows that
    // results keep the order of the request and that a failure does not stop the rest.
    auto three = makeRequest(
        "[" + kSora2m + R"(,{"provider":"nope","model":"m","prompt":"p"},)" + kSora2m + "]", kKeyA);
    auto v = bodyJson(tasks_->SubmitBatch(three));
    EXPECT_EQ(v.at("total").as_int64(), 3);
    EXPECT_EQ(v.at("successCount").as_int64(), 2);
    EXPECT_EQ(v.at("failedCount").as_int64(), 1);
    EXPECT_EQ(v.at("results").at(1).at("error").as_string(), "不支持的渠道: nope");
    // Only the two accepted elements have rows; the unknown provider was turned down before a task
    // was stored.
    EXPECT_EQ(listTotal(kKeyA), 2);
}

// Tasks refused by the gateway have ended before the batch answer: the batch's end is announced
// at once, counting them from their stored status.
TEST_F(TaskRoutes, ABatchWhoseTasksAllEndedIsAnnouncedOnTheBus) {
    start();
    // A second handler with the batch tracker, because the one made by start() has none and
    // announces no batch ends.
    auto batches =
        api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings, c_.batchTracker);
    // Subscribed before the batch is sent, so that none of its messages can be missed.
    auto inbox = c_.eventBus->Subscribe();
    mock_->setFailures(mockgateway::Channel::M, {.rejectStatus = 400});
    auto three = makeRequest("[" + kSora2m + "," + kSora2m + "," + kSora2m + "]", kKeyA);
    EXPECT_EQ(bodyJson(batches->SubmitBatch(three)).at("failedCount").as_int64(), 3);
    // Each refused task is told as it fails, then the batch's end.
    int failedUpdates = 0;
    json::value v;
    // Reads up to the first message that is not a task_update. Each update with status failed adds
    // 1, so a count of 3 means that all three came before the batch's end.
    for (;;) {
        auto message = inbox->receive();
        // Stops the test if the inbox gives no message, before it is dereferenced.
        ASSERT_TRUE(message);
        v = json::parse(**message);
        if (v.at("type").as_string() != "task_update")
            break;
        failedUpdates += v.at("data").at("status").as_string() == "failed";
    }
    EXPECT_EQ(failedUpdates, 3);
    EXPECT_EQ(v.at("type").as_string(), "batch_finished");
    EXPECT_EQ(v.at("data").at("total").as_int64(), 3);
    EXPECT_EQ(v.at("data").at("failed").as_int64(), 3);
    EXPECT_EQ(v.at("data").at("completed").as_int64(), 0);
    c_.eventBus->Unsubscribe(inbox);
}

TEST_F(TaskRoutes, OversizedBatchesAreRefusedWhole) {
    start();
    std::string body = "[" + kSora2m;
    // One element before the loop and 1000 in it make 1001, just one over the limit.
    for (int i = 0; i < 1000; ++i)
        body += "," + kSora2m;
    auto req = makeRequest(body + "]", kKeyA);
    auto res = tasks_->SubmitBatch(req);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body, R"({"success":false,"error":"批量任务最多 1000 个"})");
    EXPECT_EQ(listTotal(kKeyA), 0);
    EXPECT_TRUE(mock_->requests(mockgateway::Channel::M).empty());
}

namespace {

// Passes submissions on to the real provider and stops the request's token after `n` of them,
// as the server does when the caller disconnects.
class StopAfter : public provider::Provider {
public:
    // The stop source is held by reference, so it must still exist whenever Submit runs.
    StopAfter(std::shared_ptr<provider::Provider> inner, std::stop_source& caller, int n)
        : inner_(std::move(inner)), caller_(caller), left_(n) {}
    std::string DisplayName() const override { return inner_->DisplayName(); }
    std::string Name() const override { return inner_->Name(); }
    provider::ProviderType Type() const override { return inner_->Type(); }
    provider::ValidationResult ValidateParams(const provider::SubmitParams& p) const override {
        return inner_->ValidateParams(p);
    }
    Result<provider::PollResult> Poll(std::stop_token t, const std::string& id) const override {
        return inner_->Poll(t, id);
    }
    Result<provider::SubmitResult> Submit(std::stop_token t,
                                          const provider::SubmitParams& p) const override {
        // The inner call finishes before the stop, so submission number `n` still succeeds and its
        // task is kept. Stopping first could cut that call short.
        auto r = inner_->Submit(t, p);
        // True for one call only: with n = 2 the counter goes 2, 1, 0 and the second call stops
        // the token. Later calls go below zero and just pass through.
        if (--left_ == 0)
            caller_.request_stop();
        return r;
    }

private:
    std::shared_ptr<provider::Provider> inner_;
    std::stop_source& caller_;
    // Mutable because the Provider interface declares Submit const.
    mutable int left_;
};

} // namespace

TEST_F(TaskRoutes, ABatchWhoseCallerLeftCreatesNothingMore) {
    start();
    std::stop_source caller;
    // The wrapper keeps the real provider and reports the same name, so registering it puts it in
    // the place of sora2m and the batch goes through it.
    c_.registry->Register(std::make_shared<StopAfter>(c_.registry->Get("sora2m"), caller, 2));
    std::string body = "[" + kSora2m;
    // Ten elements in all, of which only the two sent before the stop may leave a trace.
    for (int i = 0; i < 9; ++i)
        body += "," + kSora2m;
    auto req = makeRequest(body + "]", kKeyA);
    // The batch sees the caller leave through this token; without it the stop would have no
    // effect.
    req.token = caller.get_token();
    (void)tasks_->SubmitBatch(req);
    // Two rows and two gateway requests: the other eight were neither stored nor sent.
    EXPECT_EQ(listTotal(kKeyA), 2);
    EXPECT_EQ(mock_->requests(mockgateway::Channel::M).size(), 2u);
}

TEST_F(TaskRoutes, ListPagesAndReportsTheQueryAsGiven) {
    start();
    for (int i = 0; i < 3; ++i)
        submit(kSora2m, kKeyA);
    // With three tasks stored, offset 2 leaves one item even though the limit is 2. No limit means
    // 50, while limit=0 returns all three and is reported back as 0.
    const struct {
        std::string query;
        int status;
        std::size_t items;
        int64_t limit;
    } cases[] = {
        {"", 200, 3, 50},
        {"limit=2", 200, 2, 2},
        {"limit=500", 200, 3, 500},
        {"limit=0", 200, 3, 0},
        {"limit=2&offset=2", 200, 1, 2},
        {"provider=veo3m", 200, 0, 50},
        {"status=submitted", 200, 3, 50},
    };
    for (const auto& c : cases) {
        auto req = makeRequest({}, kKeyA, {}, c.query);
        auto res = tasks_->List(req);
        ASSERT_EQ(res.status, c.status) << c.query;
        auto v = bodyJson(res);
        EXPECT_EQ(v.at("items").as_array().size(), c.items) << c.query;
        EXPECT_EQ(v.at("limit").as_int64(), c.limit) << c.query;
    }
    auto bad = makeRequest({}, kKeyA, {}, "offset=x");
    auto res = tasks_->List(bad);
    // A malformed number is refused by name and value, and does not fall back to a default.
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(bodyJson(res).at("error").as_string(),
              R"(query parameter offset="x" is not a decimal integer)");
}

TEST_F(TaskRoutes, ListSearchesThePromptAndRefusesOverlongTerms) {
    start();
    submit(kSora2m, kKeyA);
    // The same prompt under key B: a search that ignored the key would give 2 where the cases
    // expect 1.
    submit(kSora2m, kKeyB);
    // Terms of three characters and of one must both match. The fourth query decodes to full-text
    // operators and the fifth to the LIKE wildcards, and both must be taken as plain text that
    // matches nothing. 501 letters is one over the limit.
    const struct {
        std::string query;
        int status;
        int64_t total;
    } cases[] = {
        {"q=%E5%B0%8F%E7%8C%AB%E8%B7%B3", 200, 1}, // 小猫跳
        {"q=%E7%8C%AB", 200, 1},                   // 猫
        {"q=%E5%B0%8F%E7%8B%97", 200, 0},          // 小狗
        {"q=%22%29+OR+NEAR%28*%3A%5E", 200, 0},
        {"q=%25%5F%5C", 200, 0},
        {"q=" + std::string(501, 'a'), 400, 0},
        {"q=" +
             [] {
                 std::string quotes;
                 // Each %22 decodes to one quote, so the term has 10000 characters and must be
                 // refused for its length like any other.
                 for (int i = 0; i < 10000; ++i)
                     quotes += "%22";
                 return quotes;
             }(),
         400, 0},
    };
    for (const auto& c : cases) {
        auto req = makeRequest({}, kKeyA, {}, c.query);
        auto res = tasks_->List(req);
        // The query is cut to 40 characters to keep the message short for the very long terms.
        ASSERT_EQ(res.status, c.status) << c.query.substr(0, 40) << ": " << res.body;
        if (c.status == 200)
            EXPECT_EQ(bodyJson(res).at("total").as_int64(), c.total) << c.query;
        else
            EXPECT_EQ(bodyJson(res).at("error").as_string(), "搜索关键词过长，最多 500 个字符");
    }
}

TEST_F(TaskRoutes, ExportOffersTheReportForTheFilterOrTheIds) {
    start();
    const std::string first = submit(kSora2m, kKeyA);
    // The prompt starts with an equals sign and holds a comma and quotes, so its row needs every
    // kind of escaping checked below.
    const std::string other = submit(
        R"({"provider":"sora2m","model":"sora-2","prompt":"=小狗, \"跑\"","duration":10,"aspectRatio":"16:9"})",
        kKeyA);
    submit(kSora2m, kKeyB);
    // The report opens with the UTF-8 byte order mark, which lets spreadsheet programs read the
    // Chinese headings correctly, and its lines end in CRLF.
    const std::string header =
        "\xEF\xBB\xBFprompt,duration,aspectRatio,imageUrl,style,provider,model,"
        "状态,任务 ID,外部 ID,本地文件,错误,创建时间,完成时间\r\n";
    // Counts line ends less the heading's. This equals the number of rows only because no prompt
    // here contains a line break.
    auto lineCount = [](const std::string& body) {
        return std::count(body.begin(), body.end(), '\n') - 1;
    };
    // Gives an empty string for a missing header, so the comparison fails instead of the lookup.
    // Names are matched with exact case.
    auto headerOf = [](const api::Response& res, std::string_view name) {
        for (const auto& [k, v] : res.headers)
            if (k == name)
                return v;
        return std::string();
    };

    // `rows` leaves out the heading line. In the first case the later task leads, so the report
    // runs newest first. An id that doesn't exist, such as nope, is skipped, but an empty ids
    // parameter is an error and does not mean every task.
    const struct {
        std::string method, query, body;
        int status;
        long rows;
        std::string firstId;
    } cases[] = {
        {"GET", "", "", 200, 2, other},
        {"GET", "q=%E5%B0%8F%E7%8C%AB", "", 200, 1, first},
        {"GET", "status=failed", "", 200, 0, ""},
        {"GET", "ids=" + first + "," + other, "", 200, 2, first},
        {"POST", "", R"({"ids":[")" + other + R"(","nope"]})", 200, 1, other},
        {"GET", "q=" + std::string(501, 'a'), "", 400, 0, ""},
        {"GET", "limit=x", "", 400, 0, ""},
        {"GET", "ids=", "", 400, 0, ""},
        {"POST", "", R"({"ids":"x"})", 400, 0, ""},
        {"POST", "", R"({"ids":[1]})", 400, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.query.substr(0, 40) + " " + c.body);
        auto req = makeRequest(c.body, kKeyA, {}, c.query);
        // Export takes its filter or ids from the query on GET and from the JSON body on POST.
        req.method = c.method;
        const auto res = tasks_->Export(req);
        ASSERT_EQ(res.status, c.status) << res.body;
        if (c.status != 200)
            continue;
        EXPECT_EQ(headerOf(res, "Content-Type"), "text/csv; charset=utf-8");
        // The name carries the time of the export, so only its pattern of eight and six digits can
        // be checked.
        EXPECT_TRUE(
            std::regex_match(headerOf(res, "Content-Disposition"),
                             std::regex(R"(attachment; filename="tasks-\d{8}-\d{6}\.csv")")));
        ASSERT_TRUE(res.body.starts_with(header)) << res.body.substr(0, 80);
        EXPECT_EQ(lineCount(res.body), c.rows);
        if (!c.firstId.empty()) {
            EXPECT_NE(res.body.find(c.firstId), std::string::npos);
        }
        // The apostrophe before the equals sign keeps spreadsheets from running the prompt as a
        // formula. The field is quoted for its comma, and its inner quotes are doubled. The two
        // empty fields after 16:9 are imageUrl and style.
        if (c.rows > 0 && c.firstId == other) {
            EXPECT_TRUE(res.body.substr(header.size())
                            .starts_with("\"'=小狗, \"\"跑\"\"\",10,16:9,,,sora2m,sora-2,已提交,"))
                << res.body;
        }
    }
}

TEST_F(TaskRoutes, EstimatesListTheCatalogueModels) {
    start();
    auto req = makeRequest({}, kKeyA);
    const auto res = tasks_->Estimates(req);
    ASSERT_EQ(res.status, 200);
    const auto body = bodyJson(res);
    // A reference into `body`, which therefore has to be a named variable that outlives the loop.
    const auto& list = body.at("estimates").as_array();
    EXPECT_FALSE(list.empty());
    for (const auto& e : list) {
        // Nothing has completed yet, so each model is listed with 0 samples and its median is left
        // out, not given as 0.
        EXPECT_EQ(e.at("samples").as_int64(), 0);
        EXPECT_FALSE(e.as_object().contains("medianSeconds"));
    }
}

TEST_F(TaskRoutes, DeleteAllCountsTheKeysTasks) {
    start();
    submit(kSora2m, kKeyA);
    submit(kSora2m, kKeyA);
    // A task under the other key, which must be missing from the count of 2 and still be there
    // afterwards.
    submit(kSora2m, kKeyB);
    auto req = makeRequest({}, kKeyA);
    EXPECT_EQ(tasks_->DeleteAll(req).body,
              R"({"success":true,"message":"已删除所有任务","count":2})");
    EXPECT_EQ(listTotal(kKeyA), 0);
    EXPECT_EQ(listTotal(kKeyB), 1);
}

TEST_F(TaskRoutes, StatisticsOfTheCallersKey) {
    start();
    auto zeros = makeRequest({}, kKeyB);
    // A key without tasks gets every counter as 0, with none left out.
    EXPECT_EQ(stats_->Get(zeros).body, R"({"total":0,"pending":0,"processing":0,"completed":0,)"
                                       R"("failed":0,"downloaded":0,"cancelled":0,"queued":0})");
    submit(kSora2m, kKeyA);
    auto all = makeRequest({}, kKeyA);
    auto v = bodyJson(stats_->Get(all));
    EXPECT_EQ(v.at("total").as_int64(), 1);
    // A task that is only submitted already counts as processing.
    EXPECT_EQ(v.at("processing").as_int64(), 1);
    auto other = makeRequest({}, kKeyA, {}, "provider=veo3m");
    EXPECT_EQ(bodyJson(stats_->Get(other)).at("total").as_int64(), 0);
}

TEST_F(TaskRoutes, ProvidersFollowTheCatalogue) {
    // veo3m is disabled before the program starts, so it must be missing from both the provider
    // list and the catalogue.
    start([](config::Config& cfg) { cfg.Providers->at("veo3m").Enabled = false; });
    EXPECT_EQ(providerNames(), (std::vector<std::string>{"geminiimg", "sora2m", "sora2z"}));
    auto req = makeRequest({}, kKeyA);
    auto catalogue = bodyJson(tasks_->GetProvidersConfig(req)).at("providers").as_object();
    EXPECT_FALSE(catalogue.contains("veo3m"));
    EXPECT_EQ(catalogue.size(), 3u);
    // Object equality in Boost.JSON ignores the order of keys. The raw string needs its own
    // delimiter because the display name ends in a parenthesis followed by a quote, which would
    // close a plain one.
    EXPECT_EQ(catalogue.at("sora2z"),
              json::parse(R"j({"enabled":true,"displayName":"Sora 2.0 (Z渠道)","type":"video",
                "models":[{"name":"sora-2-all","displayName":"Sora 2.0"},
                          {"name":"sora-2-pro-all","displayName":"Sora 2.0 Pro"}],
                "durationRange":{"min":5,"max":20,"default":10},"aspectRatios":["16:9","9:16"],
                "features":{"supportsStyle":false,"supportsImage":true,
                            "supportsStoryboard":false,"supportsActorVideo":false},
                "maxImages":1})j"));
    // Names the catalogue does not hold stay listed; with no catalogue every provider does.
    (void)c_.settings->update([](config::Config& cfg) -> Status {
        // Still three names afterwards: sora2m has no entry and stays listed, while veo3m has one
        // that is disabled and stays hidden.
        cfg.Providers->erase("sora2m");
        return {};
    });
    EXPECT_EQ(providerNames().size(), 3u);
    (void)c_.settings->update([](config::Config& cfg) -> Status {
        // Dropping the whole catalogue also drops the entry that disabled veo3m, so all four names
        // come back.
        cfg.Providers.reset();
        return {};
    });
    EXPECT_EQ(providerNames(),
              (std::vector<std::string>{"geminiimg", "sora2m", "sora2z", "veo3m"}));
    EXPECT_EQ(tasks_->GetProvidersConfig(req).body, R"({"providers":{}})");

    (void)c_.settings->update([](config::Config& cfg) -> Status {
        // Providers was reset above, so it has to be filled again before the loop dereferences it.
        cfg.Providers = config::DefaultConfig().Providers;
        for (auto& [name, entry] : *cfg.Providers)
            entry.Enabled = false;
        return {};
    });
    // When every provider is disabled the body is null, not an empty array, which is the case
    // providerNames guards against.
    EXPECT_EQ(tasks_->ListProviders(req).body, "null");
}
