// Background work under load, against the in-process mock gateway: poll throughput, a batch of
// submissions, and a large download compared with curl. Prints figures; run from scripts/bench.sh.

#include "app/components.h"
#include "config/config.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "mock-gateway/mock_gateway.h"
#include "model/status.h"
#include "queue/handlers/download_handler.h"
#include "queue/handlers/poll_handler.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "service/task_service.h"
#include "support/logger.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs three measurements one after another, each on a throwaway directory, mock gateway and
// component set of its own made by makeSetup. The batch and poll runs go through the task service,
// and the poll run then calls the poll handler straight from its own threads. The download run
// stores a finished task by hand and hands it to the download handler, after curl has fetched the
// same URL. Budgets are printed beside the figures and not enforced, so a slow run still exits
// with 0.
extern char** environ;

using namespace reelvane;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Members are destroyed in reverse order, so the components go before the mock gateway whose URLs
// they were configured with. The directory is not removed here: each benchmark deletes it at its
// end.
struct Setup {
    fs::path dir;
    std::unique_ptr<mockgateway::MockGateway> mock;
    app::Components c;
};

// The directory is set before the configuration is saved and the database opened, because neither
// call is given a path. A step ending in .value() throws on failure, so no benchmark runs on a
// half-built setup.
Setup makeSetup(mockgateway::Options options) {
    Setup s;
    char tmpl[] = "/tmp/reelvane-bench-XXXXXX";
    s.dir = mkdtemp(tmpl);
    config::setExeDir(s.dir.string());
    log::init((s.dir / "reelvane.log").string()).value();
    s.mock = mockgateway::MockGateway::start(std::move(options)).value();

    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = s.mock->mBaseUrl();
    cfg.ZBaseURL = s.mock->zBaseUrl();
    // An hour is far longer than a run, so polls timed by this interval stay out of the figures.
    cfg.PollIntervalSec = 3600;
    cfg.VideoDir = (s.dir / "videos").string();
    cfg.ThumbDir = (s.dir / "thumbs").string();
    cfg.ImageDir = (s.dir / "images").string();
    (void)cfg.Save();
    (void)cfg.EnsureDirectories();
    s.c = app::buildComponents(std::make_shared<config::ConfigStore>(cfg),
                               database::InitSQLite().value());
    return s;
}

service::CreateTaskRequest videoRequest(int i) {
    service::CreateTaskRequest r;
    r.Provider = "sora2m";
    r.Model = "sora-2";
    r.Prompt = fmt::format("benchmark task {}", i);
    r.Duration = 10;
    r.AspectRatio = "16:9";
    return r;
}

// Reads the first word of a line and drops the rest until the key matches: "VmRSS:  12345 kB"
// gives 12345. Returns 0 when the file or the key is absent.
long rssKiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

double seconds(steady_clock::duration d) {
    return duration<double>(d).count();
}

void benchBatch() {
    Setup s = makeSetup({});
    std::vector<service::CreateTaskRequest> batch;
    for (int i = 0; i < 100; ++i)
        batch.push_back(videoRequest(i));
    const auto start = steady_clock::now();
    const auto result = s.c.taskService->SubmitBatch({}, "bench-key", batch);
    const auto took = steady_clock::now() - start;
    fmt::print("batch of 100 submissions: {:.3f} s ({} succeeded)   budget < 1 s\n", seconds(took),
               result.SuccessCount);
    fs::remove_all(s.dir);
}

void benchPolls(int tasks, int workers) {
    mockgateway::Options options;
    options.finishAfterPolls = 1'000'000; // stays "processing": every poll is a full round
    Setup s = makeSetup(std::move(options));
    std::vector<std::string> ids;
    std::vector<service::CreateTaskRequest> batch;
    for (int i = 0; i < tasks; ++i)
        batch.push_back(videoRequest(i));
    // The submissions finish before the clock starts, so only polling is timed.
    for (const auto& r : s.c.taskService->SubmitBatch({}, "bench-key", batch).Results)
        ids.push_back(r.TaskID);

    std::atomic<std::size_t> next{0};
    const auto start = steady_clock::now();
    std::vector<std::jthread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            // The shared counter hands each index to exactly one worker, so no task is polled
            // twice. Each worker stops on its first index past the end; with 10,000 tasks and 5
            // workers the counter ends at 10,005.
            for (std::size_t i; (i = next++) < ids.size();)
                (void)s.c.pollHandler->ProcessTask(
                    {}, queue::encodePayload(queue::PollPayload{ids[i]}));
        });
    // Destroying a jthread joins it, so the clock must be read after this line.
    pool.clear();
    const auto took = steady_clock::now() - start;
    const auto sample = s.c.taskRepo->GetByID(ids.back()).value();
    fmt::print("poll throughput: {} polls by {} workers in {:.2f} s = {:.0f} polls/s (poll_count "
               "{}, status {})   "
               "budget >= 2000/s\n",
               ids.size(), workers, seconds(took), double(ids.size()) / seconds(took),
               sample.PollCount, sample.Status);
    fs::remove_all(s.dir);
}

// Returns curl's exit code, or -1 when it could not be started or was ended by a signal.
int runCurl(const std::string& url, const fs::path& out) {
    const std::string o = out.string();
    const char* argv[] = {"curl", "-s", "-o", o.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void benchDownload(std::uint64_t bytes) {
    Setup s = makeSetup({});
    const std::string url =
        fmt::format("{}/media/large/big.mp4?bytes={}", s.mock->baseUrl(), bytes);

    auto curlStart = steady_clock::now();
    const int rc = runCurl(url, s.dir / "curl.mp4");
    const double curlSecs = seconds(steady_clock::now() - curlStart);
    fs::remove(s.dir / "curl.mp4");

    // The task is stored as already completed with a video URL, so no submission or poll is needed
    // before the download. The ID used below is whatever Create leaves in this object.
    model::Task task;
    task.APIKey = "bench-key";
    task.ProviderID = "p";
    task.ModelID = "m";
    task.Prompt = "big";
    task.Status = model::TaskStatus::Completed;
    task.ExternalTaskID = "big";
    task.VideoURL = url;
    (void)s.c.taskRepo->Create(task);

    std::atomic<bool> done{false};
    // The peak starts at the baseline, so the growth can't be negative. The mock gateway lives in
    // this process and its memory counts too; curl is a separate process and does not.
    long baseline = rssKiB(), peak = baseline;
    std::jthread sampler([&] {
        while (!done) {
            peak = std::max(peak, rssKiB());
            std::this_thread::sleep_for(milliseconds(5));
        }
    });
    const auto start = steady_clock::now();
    (void)s.c.downloadHandler->ProcessTask({},
                                           queue::encodePayload(queue::DownloadPayload{task.ID}));
    const double ours = seconds(steady_clock::now() - start);
    done = true;
    // The sampler is the only writer of the peak, and joining it makes the plain variable readable
    // below.
    sampler.join();
    const auto stored = s.c.taskRepo->GetByID(task.ID).value();
    // A size of 0 in the output shows that no local file was recorded.
    const auto size = stored.LocalVideoPath ? fs::file_size(*stored.LocalVideoPath) : 0;
    // A ratio above 1 means our download was the faster: curl at 0.9 s against ours at 1.0 s gives
    // 0.90.
    fmt::print("download of {} MiB: ours {:.2f} s ({:.0f} MiB/s), curl -o {:.2f} s (exit {}), "
               "ratio curl/ours {:.2f}   "
               "budget >= 0.9\n",
               bytes >> 20, ours, double(bytes >> 20) / ours, curlSecs, rc, curlSecs / ours);
    fmt::print("download memory: resident growth {:.1f} MB (stored {} bytes)   budget < 10 MB\n",
               double(peak - baseline) / 1024.0, size);
    fs::remove_all(s.dir);
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t downloadBytes = argc > 1 ? std::stoull(argv[1]) : (std::uint64_t(1) << 30);
    benchBatch();
    benchPolls(10'000, 5);
    benchDownload(downloadBytes);
    return 0;
}
