#pragma once

#include "config/config.h"
#include "webhook/event.h"
#include "webhook/payload.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace reelvane::config {
class ConfigStore;
}

namespace reelvane::webhook {

// One POST as it goes out.
struct Delivery {
    std::string targetId;
    std::string url;
    std::string event;
    Payload payload; // signature header included
    int attempt = 1; // from 1
};

// What one attempt came to: the answer's status, or why there was none (status 0).
struct Outcome {
    long status = 0;
    std::string error;
    bool ok() const { return status >= 200 && status < 300; }
};

// The last attempt sent to one target.
struct LastResult {
    std::string event;
    bool success = false;
    long status = 0;
    std::string error;
    int attempt = 0;
    std::chrono::system_clock::time_point at;
};

struct DispatcherOptions {
    // Sends one attempt; the default posts through the HTTP client with `timeout` and no
    // redirects. Tests put a recorder here.
    std::function<Outcome(std::stop_token, const Delivery&)> send;
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    // The pauses before the second, third and fourth attempt.
    std::vector<std::chrono::milliseconds> retryDelays = {
        std::chrono::seconds(10), std::chrono::seconds(60), std::chrono::minutes(5)};
    // Threads sending at once; each target has at most one attempt in flight, so a target that
    // never answers holds one of them and the others keep going.
    int workers = 3;
    // Deliveries waiting per target; past it the oldest waiting one is dropped.
    std::size_t maxWaitingPerTarget = 100;
};

// Sends the events to the targets of the settings that ask for them, on threads of its own
// (started with the first delivery), so nothing that publishes an event ever waits for a target.
// A 5xx, 408 or 429 answer, or none within the time limit, is tried again after the retry
// delays; the last failure is logged at Warn with the target's origin only (no secret, no body).
class Dispatcher {
public:
    Dispatcher(std::shared_ptr<config::ConfigStore> settings, DispatcherOptions options = {});
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Queues the event for every target that asks for it.
    void publish(const Event& event);

    // One test attempt to `target` on the caller's thread, no retries; kept as its last result
    // when the target has an id.
    Outcome sendTest(std::stop_token token, const config::WebhookTarget& target);

    // The port the program's server listens on, which no target may point at.
    void setOwnPort(int port);
    // checkAddress with the ports of the program (the listening one and the configured one).
    Status checkTargetAddress(std::string_view url) const;

    std::map<std::string, LastResult> lastResults() const;

    // Ends the workers; waiting deliveries are dropped. Later publishes do nothing.
    void stop();

private:
    struct Waiting {
        std::chrono::steady_clock::time_point due;
        std::uint64_t order = 0;
        Delivery delivery;
    };

    Delivery build(const config::WebhookTarget& target, const Event& event) const;
    void enqueue(Delivery delivery, std::chrono::steady_clock::time_point due);
    void work(std::stop_token token);
    void finish(const Delivery& d, const Outcome& outcome, bool willRetry);
    Outcome sendOnce(std::stop_token token, const Delivery& d);

    std::shared_ptr<config::ConfigStore> settings_;
    DispatcherOptions options_;
    std::function<Outcome(std::stop_token, const Delivery&)> send_;

    mutable std::mutex mu_;
    std::condition_variable_any wake_;
    std::vector<Waiting> waiting_; // unordered; few enough to scan
    std::set<std::string> busy_;   // targets with an attempt in flight
    std::map<std::string, LastResult> results_;
    std::uint64_t order_ = 0;
    std::uint64_t changes_ = 0;
    int ownPort_ = 0;
    bool stopped_ = false;
    std::vector<std::jthread> workers_;
};

std::shared_ptr<Dispatcher> NewDispatcher(std::shared_ptr<config::ConfigStore> settings,
                                          DispatcherOptions options = {});

} // namespace reelvane::webhook
