// The program's own queue, against the in-process mock gateway: queuing 1,000 and 10,000 rows,
// the task list, statistics and queue state with 100,000 queued, how soon a pause holds, and
// 1,000 queued tasks sent to a gateway that takes 1 s to accept each. The routes' handlers are
// called directly (no HTTP transport). Prints figures; run from scripts/bench-queue.sh.
// QUEUE_BENCH_SEND_TASKS and QUEUE_BENCH_ACCEPT_MS change the sending run.

#include "api/handler/queue_handler.h"
#include "api/handler/stats_handler.h"
#include "api/handler/task_handler.h"
#include "app/components.h"
#include "config/config.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "eventbus/channel_bus.h"
#include "mock-gateway/mock_gateway.h"
#include "queue/memory_queue.h"
#include "repository/task_repository.h"
#include "service/queue_control.h"
#include "service/queue_sender.h"
#include "support/logger.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

using namespace reelvane;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Walks one set of components through queuing, reads, pausing and sending, in an order where each
// stage relies on the state left by the one before. The sender is paused before the first row is
// queued, so the queue only grows until the pause test resumes it. Rows are deleted between
// stages, and all requests, statistics and deletions use the one key below. The mock gateway
// records what it receives, which gives the pause delay and the count of submissions.
constexpr const char* kKey = "bench-key";

// An unset or empty variable gives the fallback; text that is not a number gives 0, as atoi does.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Builds a JSON array whose prompts are numbered from the given start, so successive calls with an
// advancing start never repeat a prompt.
std::string rows(int count, int from) {
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += fmt::format(
            R"({}{{"provider":"sora2m","model":"sora-2","prompt":"queued task {}","duration":10,"aspectRatio":"16:9"}})",
            i ? "," : "", from + i);
    return out + "]";
}

api::Request request(std::string body = {}, std::string query = {}) {
    api::Request r;
    r.body = std::move(body);
    r.apiKey = kKey;
    r.query = std::move(query);
    return r;
}

template <class F> double millis(F&& f) {
    const auto start = steady_clock::now();
    f();
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

// Picks the value at index p times the size: of 20 runs, 0.5 takes the 11th smallest and 0.9 the
// 19th. The cap covers p = 1. The list must not be empty.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

} // namespace

int main() {
    char tmpl[] = "/tmp/reelvane-bench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    config::setExeDir(dir.string());
    log::init((dir / "reelvane.log").string());
    auto mock = mockgateway::MockGateway::start({.finishAfterPolls = 1000}).value();
    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = mock->mBaseUrl();
    cfg.ZBaseURL = mock->zBaseUrl();
    // With polls an hour apart, the tasks sent below are not polled during the run.
    cfg.PollIntervalSec = 3600;
    cfg.GatewayConcurrency = 4;
    cfg.VideoDir = (dir / "videos").string();
    cfg.ThumbDir = (dir / "thumbs").string();
    cfg.ImageDir = (dir / "images").string();
    (void)cfg.Save();
    (void)cfg.EnsureDirectories();
    auto c = app::buildComponents(std::make_shared<config::ConfigStore>(cfg),
                                  database::InitSQLite().value());
    // The workers and the sender are running but held by the user pause, so queuing and reads are
    // measured without sends alongside.
    c.memQueue->Start(5);
    (void)c.queueSender->Start();
    (void)c.queueSender->Pause("", service::kPauseByUser);
    auto queue = api::handler::NewQueueHandler(c.taskService, c.queueControl, c.queueSender);
    auto tasks = api::handler::NewTaskHandler(c.taskService, c.registry, c.settings);
    auto stats = api::handler::NewStatsHandler(c.taskRepo);

    // Queuing.
    int next = 0;
    std::vector<double> thousand, tenThousand;
    for (int i = 0; i < 20; ++i) {
        // The body is built outside the timed call, so formatting the rows is not measured.
        auto req = request(rows(1000, next));
        next += 1000;
        thousand.push_back(millis([&] { (void)queue->Queue(req); }));
    }
    for (int i = 0; i < 3; ++i) {
        auto req = request(rows(10'000, next));
        next += 10'000;
        tenThousand.push_back(millis([&] { (void)queue->Queue(req); }));
    }
    fmt::print("POST /api/queue 1,000 rows: p50 {:.1f} ms, p90 {:.1f} ms (budget p50 < 200 ms)\n",
               percentile(thousand, 0.5), percentile(thousand, 0.9));
    fmt::print("POST /api/queue 10,000 rows: {:.0f} / {:.0f} / {:.0f} ms (budget < 2000 ms)\n",
               tenThousand[0], tenThousand[1], tenThousand[2]);

    // Reads with 100,000 queued (50,000 so far).
    while (next < 100'000) {
        auto req = request(rows(10'000, next));
        next += 10'000;
        (void)queue->Queue(req);
    }
    // Returns the median of the runs in milliseconds.
    const auto timed = [&](auto&& call, int runs) {
        std::vector<double> v;
        for (int i = 0; i < runs; ++i)
            v.push_back(millis(call));
        return percentile(v, 0.5);
    };
    const double list = timed(
        [&] {
            auto req = request({}, "limit=25");
            (void)tasks->List(req);
        },
        200);
    const double listDeep = timed(
        [&] {
            auto req = request({}, "limit=25&offset=50000");
            (void)tasks->List(req);
        },
        50);
    const double stat = timed(
        [&] {
            auto req = request();
            (void)stats->Get(req);
        },
        500);
    const double state = timed(
        [&] {
            auto req = request();
            (void)queue->State(req);
        },
        100);
    fmt::print("with {} queued: GET /api/tasks?limit=25 p50 {:.2f} ms (offset 50,000: {:.2f} ms; "
               "budget < 15 ms), GET /api/stats p50 {:.3f} ms (budget < 10 ms), GET /api/queue "
               "p50 {:.2f} ms\n",
               c.taskRepo->GetStatsByAPIKey(kKey, "").Queued, list, listDeep, stat, state);
    (void)c.taskRepo->DeleteByAPIKey(kKey);

    // How soon a pause holds: the latest send to reach the gateway after pause answered.
    const int sendTasks = envInt("QUEUE_BENCH_SEND_TASKS", 1000);
    const int acceptMs = envInt("QUEUE_BENCH_ACCEPT_MS", 1000);
    // Each submission takes 50 ms to be accepted, so a pause is likely to find sends under way.
    mock->setFailures(mockgateway::Channel::M, {.submitDelay = milliseconds(50)});
    {
        // Enough rows to last all 20 rounds: 4 at a time for at most 200 ms at 50 ms each is about
        // 16 to 20 sends a round, or some 400 in total.
        auto req = request(rows(600, next));
        next += 600;
        (void)queue->Queue(req);
    }
    // The fixed seed repeats the same gaps on each run, and their spread makes the pauses land at
    // different points of a send.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> gap(30, 200);
    double latest = 0;
    int afterPause = 0;
    for (int i = 0; i < 20; ++i) {
        (void)c.queueSender->Resume("", service::kPauseByUser);
        std::this_thread::sleep_for(milliseconds(gap(rng)));
        // Forgets earlier requests, so the scan below sees those arriving from about the pause
        // onwards.
        mock->clearRequests();
        (void)c.queueSender->Pause("", service::kPauseByUser);
        // Taken once Pause has returned, as the delay is counted from its answer.
        const auto answered = steady_clock::now();
        // Leaves time for sends already started to reach the gateway before the requests are read.
        std::this_thread::sleep_for(300ms);
        for (const auto& r : mock->requests(mockgateway::Channel::M)) {
            if (r.method != "POST" || r.receivedAt <= answered)
                continue;
            ++afterPause;
            latest = std::max(latest,
                              duration<double, std::milli>(r.receivedAt - answered).count());
        }
    }
    fmt::print("pause: 20 pauses while sending 4 at a time; {} sends reached the gateway after "
               "pause answered (started before it), the latest {:.1f} ms after (budget 50 ms)\n",
               afterPause, latest);
    (void)c.taskRepo->DeleteByAPIKey(kKey);

    // Sending.
    mock->setFailures(mockgateway::Channel::M, {.submitDelay = milliseconds(acceptMs)});
    {
        // The last round above ended in a pause, so these rows wait and the clock starts with the
        // resume.
        auto req = request(rows(sendTasks, next));
        (void)queue->Queue(req);
    }
    // Drops the pause test's requests so that the submissions counted below belong to this stage.
    mock->clearRequests();
    const auto start = steady_clock::now();
    (void)c.queueSender->Resume("", service::kPauseByUser);
    int samples = 0, full = 0;
    // Both counts are needed: a task being sent may have left the queue without having been
    // accepted. At 1,000 tasks, 1 s each and 4 at a time, the ideal is 250 s.
    while (c.taskRepo->GetStatsByAPIKey(kKey, "").Queued > 0 || c.queueSender->Sending() > 0) {
        std::this_thread::sleep_for(50ms);
        ++samples;
        // Counts the 50 ms samples in which every send slot is taken; their share is the
        // percentage printed.
        full += c.queueSender->Sending() == cfg.GatewayConcurrency ? 1 : 0;
    }
    const double seconds = duration<double>(steady_clock::now() - start).count();
    std::size_t received = 0;
    for (const auto& r : mock->requests(mockgateway::Channel::M))
        received += r.method == "POST" ? 1 : 0;
    fmt::print("sending: {} queued tasks, gateway accepting in {} ms, concurrency {}: all sent in "
               "{:.1f} s ({} submissions received; budget for 1,000 x 1 s: 270 s), {} in flight "
               "{:.0f}% of the time\n",
               sendTasks, acceptMs, cfg.GatewayConcurrency, seconds, received,
               cfg.GatewayConcurrency, 100.0 * full / std::max(1, samples));

    // Sending stops first, so nothing new enters the bus or the workers as they close. The
    // components are released before the mock gateway they point at, and the log is closed before
    // its directory is deleted.
    c.queueSender->Stop();
    c.eventBus->Close();
    c.memQueue->Stop();
    c = {};
    mock.reset();
    log::close();
    fs::remove_all(dir);
}
