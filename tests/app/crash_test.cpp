// The program killed outright at random moments while tasks are submitted, polled and
// downloaded, and started again at once: every task still reaches a final state with its file
// whole, and no partial file stays behind.
//
// CRASH_TASKS, CRASH_KILLS and CRASH_SEED change the run (scripts/bench-crash.sh uses them).

#include "program_fixture.h"

#include "app/recovery.h"
#include "testsupport/media_bytes.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <thread>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Unset and empty variables both give the fallback. The text goes through atoi, so a value that is
// not a number becomes 0 and does not fall back.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// One body serves every submission, so the tasks of a run differ only in what the program and the
// gateway assign to them.
const std::string kTask =
    R"({"provider":"sora2m","model":"sora-2","prompt":"雪地里的小猫","duration":10,"aspectRatio":"16:9","thumbnail":true})";

// Says only that the task itself has ended. A completed task may still be downloading its file,
// which settled() checks on top of this.
bool isFinal(std::string_view status) {
    return status == "completed" || status == "failed" || status == "cancelled";
}

class CrashSafety : public ProgramFixture {
protected:
    // Kills the program and starts it again in the same folder, on the same port.
    void killAndRestart() {
        // SIGKILL cannot be caught, so the program gets no chance to finish a write, close its
        // database or remove a partial file.
        proc_->signal(SIGKILL);
        // The old process must be gone before the next one starts, because a second copy in the
        // same folder is refused. Only the fact that it ended is checked, since a killed process
        // has no exit code worth comparing.
        ASSERT_TRUE(proc_->wait(10s).has_value());
        // Built directly and not through startProgram(), which would pick another port and write
        // config.yaml again while the submitter thread goes on calling port_.
        proc_ = std::make_unique<ChildProcess>(
            folder() / fs::path(REELVANE_SERVER_BINARY).filename(), folder());
        // A fatal assertion here leaves only this helper, so the caller has to look at
        // HasFatalFailure() afterwards.
        ASSERT_TRUE(waitFor([&] { return call("GET", "/healthz").status == 200; }, 30s))
            << logText() << proc_->stderrText();
    }

    // Every task of the key, read page by page.
    std::vector<json::object> allTasks() {
        // With a total of 230 the requests use offsets 0, 100 and 200, and 200 + 100 >= 230 ends
        // the loop. A total of 0 ends it after the first page. One failed page discards the pages
        // already read, so a caller never takes part of the list for the whole.
        std::vector<json::object> out;
        for (int offset = 0;; offset += 100) {
            const auto r = api("GET", "/api/tasks?limit=100&offset=" + std::to_string(offset));
            if (r.status != 200)
                return {};
            const auto page = json::parse(r.body).as_object();
            for (const auto& t : page.at("items").as_array())
                out.push_back(t.as_object());
            if (offset + 100 >= page.at("total").as_int64())
                return out;
        }
    }

    // A failed or cancelled task is settled whatever its download status says. A completed one
    // must also have left "pending" and "downloading"; a failed download counts as settled here,
    // and the test body reports it later.
    static bool settled(const json::object& t) {
        const std::string_view status = t.at("status").as_string();
        return isFinal(status) &&
               (status != "completed" || (t.at("downloadStatus").as_string() != "pending" &&
                                          t.at("downloadStatus").as_string() != "downloading"));
    }
};

} // namespace

TEST_F(CrashSafety, EveryTaskEndsWithItsFileWholeThroughRandomKills) {
    const int tasks = envInt("CRASH_TASKS", 30);
    const int kills = envInt("CRASH_KILLS", 5);
    const unsigned seed = unsigned(envInt("CRASH_SEED", 1));
    startProgram([](config::Config& cfg) { cfg.PollIntervalSec = 1; });
    // Slow media, so that kills also land in the middle of downloads.
    mock_->setFailures(mockgateway::Channel::Media, {.delay = 300ms});

    const auto start = steady_clock::now();
    std::atomic<int> accepted{0}, refused{0};
    std::thread submitter([&] {
        for (int i = 0; i < tasks; ++i) {
            // A submission cut off by a kill is sent again once the program answers.
            while (true) {
                const auto r = api("POST", "/api/tasks/submit", kTask);
                if (r.status == 200) {
                    ++(json::parse(r.body).at("success").as_bool() ? accepted : refused);
                    break;
                }
                std::this_thread::sleep_for(50ms);
            }
            std::this_thread::sleep_for(milliseconds(5000 / tasks));
        }
    });

    // Kill moments spread over submissions (the first seconds), polls and downloads (later).
    std::mt19937 rng(seed);
    const auto span = milliseconds(std::max(12000, tasks * 150));
    std::uniform_int_distribution<int> at(300, int(span.count()));
    std::vector<milliseconds> moments;
    for (int i = 0; i < kills; ++i)
        moments.emplace_back(at(rng));
    std::sort(moments.begin(), moments.end());
    for (const auto m : moments) {
        std::this_thread::sleep_until(start + m);
        killAndRestart();
        if (HasFatalFailure())
            break;
    }
    submitter.join();
    ASSERT_FALSE(HasFatalFailure());

    std::vector<json::object> all;
    const bool allSettled = waitFor(
        [&] {
            all = allTasks();
            return !all.empty() && std::all_of(all.begin(), all.end(), settled);
        },
        180s);
    const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start);

    std::map<std::string, std::string> source;
    int final = 0, completed = 0, whole = 0;
    for (const auto& t : all) {
        const std::string id(t.at("id").as_string());
        const std::string_view status = t.at("status").as_string();
        final += isFinal(status) ? 1 : 0;
        if (status == "failed") {
            // Only a submission cut off before the gateway's answer was stored.
            EXPECT_EQ(t.contains("errorMessage") ? std::string(t.at("errorMessage").as_string())
                                                 : "",
                      app::kInterruptedSubmission)
                << id;
            continue;
        }
        if (status != "completed")
            continue;
        ++completed;
        EXPECT_EQ(t.at("downloadStatus").as_string(), "completed") << id;
        if (!t.contains("localVideoPath"))
            continue;
        const std::string url(t.at("videoUrl").as_string());
        if (!source.contains(url))
            source[url] = apitest::fetch("GET", url).body;
        // The stored file is the source with its record added.
        const std::string stored = readFile(std::string(t.at("localVideoPath").as_string()));
        const bool same = !source[url].empty() && isStampedCopy(stored, source[url]);
        EXPECT_TRUE(same) << id;
        whole += same ? 1 : 0;
    }

    std::vector<std::string> partials;
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
        if (entry.path().extension() == ".part")
            partials.push_back(entry.path().string());

    std::cout << "crash run: seed " << seed << ", " << kills << " kills, " << accepted
              << " submissions accepted, " << all.size() << " tasks, " << final << " final, "
              << completed << " completed, " << whole << " files whole, " << partials.size()
              << " partial files, all final after " << elapsed.count() << " ms\n";

    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(allSettled) << logText();
    EXPECT_EQ(final, int(all.size()));
    EXPECT_GE(completed, tasks - refused);
    EXPECT_EQ(whole, completed);
    EXPECT_TRUE(partials.empty()) << partials.front();
}

// 500 tasks queued at once, the program killed while its queue sends them and started again at
// once, CRASH_QUEUED_KILLS times: every task is sent exactly once, counted by the prompts the
// gateway received, or failed as a submission cut off (sent at most once then). CRASH_QUEUED
// changes the number of tasks.
TEST_F(CrashSafety, QueuedTasksAreSentOnceThroughKills) {
    const int tasks = envInt("CRASH_QUEUED", 120);
    const int kills = envInt("CRASH_QUEUED_KILLS", 4);
    constexpr int concurrency = 4;
    startProgram([](config::Config& cfg) { cfg.GatewayConcurrency = concurrency; });
    // Slow to accept, so that kills land while sends are in flight.
    mock_->setFailures(mockgateway::Channel::M, {.submitDelay = 100ms});

    json::array rows;
    for (int i = 0; i < tasks; ++i)
        rows.push_back(json::object{{"provider", "sora2m"},
                                    {"model", "sora-2"},
                                    {"prompt", "queued-" + std::to_string(i)},
                                    {"duration", 10},
                                    {"aspectRatio", "16:9"}});
    const auto queued = api("POST", "/api/queue", json::serialize(rows));
    ASSERT_EQ(queued.status, 200) << queued.body;
    ASSERT_EQ(json::parse(queued.body).at("queuedCount"), tasks);

    const auto sends = [&] {
        std::map<std::string, int> perPrompt;
        for (const auto& r : mock_->requests(mockgateway::Channel::M))
            if (r.method == "POST")
                ++perPrompt[std::string(json::parse(r.body).at("prompt").as_string())];
        return perPrompt;
    };
    // Each kill once a further share of the tasks has reached the gateway.
    for (int k = 1; k <= kills; ++k) {
        const std::size_t due = std::size_t(tasks) * std::size_t(k) / std::size_t(kills + 1);
        ASSERT_TRUE(waitFor([&] { return sends().size() >= due; }, 120s)) << logText();
        killAndRestart();
        ASSERT_FALSE(HasFatalFailure());
    }

    std::vector<json::object> all;
    ASSERT_TRUE(waitFor(
        [&] {
            all = allTasks();
            return int(all.size()) == tasks && std::none_of(all.begin(), all.end(), [](auto& t) {
                       return t.at("status") == "queued" || t.at("status") == "pending";
                   });
        },
        180s))
        << logText();

    const auto sent = sends();
    int once = 0, interrupted = 0;
    for (const auto& t : all) {
        const std::string prompt(t.at("prompt").as_string());
        const int times = sent.contains(prompt) ? sent.at(prompt) : 0;
        if (t.at("status") == "failed") {
            EXPECT_EQ(std::string(t.at("errorMessage").as_string()), app::kInterruptedSubmission)
                << prompt;
            EXPECT_LE(times, 1) << prompt;
            ++interrupted;
            continue;
        }
        EXPECT_EQ(times, 1) << prompt << " " << t.at("status");
        once += times == 1 ? 1 : 0;
    }
    std::cout << "crash run, queued: " << tasks << " tasks, " << kills << " kills, " << once
              << " sent once, " << interrupted << " failed as interrupted\n";
    EXPECT_EQ(once + interrupted, tasks);
    EXPECT_LE(interrupted, kills * concurrency);
}
