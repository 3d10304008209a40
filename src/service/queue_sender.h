#pragma once

#include "support/error.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::httputil {
class HostLimiter;
}
namespace reelvane::model {
struct Task;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
class QueuePauseRepository;
} // namespace reelvane::repository

namespace reelvane::service {

// Why the queue was paused or resumed, as the event and the log name it.
inline constexpr std::string_view kPauseByUser = "user";
// The queue paused itself: the next task would pass the daily budget.
inline constexpr std::string_view kPauseByBudget = "budget";
inline constexpr std::string_view kBudgetNotice = "已达今日预算";

// Whether anything holds the queue.
struct QueuePauseState {
    bool paused = false;
    // Sorted by name.
    std::vector<std::string> pausedProviders;
    // The whole queue holds for the daily budget, not by a user's word.
    bool byBudget = false;
};

struct QueueSenderOptions {
    // Delay of a sent task's first poll.
    std::chrono::milliseconds firstPoll{10'000};
    // At stop, how long the sends in flight may still finish before they are cut off; a cut-off
    // send stays "pending", which the next start reports as interrupted.
    std::chrono::milliseconds stopGrace{3'000};
    // With nothing to wake it, the sender still looks at the queue this often.
    std::chrono::milliseconds idleLook{5'000};
};

// Sends the queued tasks in the background, in queue order: at most `gateway_concurrency` sends
// in flight per gateway origin, none while the queue (or the task's provider) is paused, none to
// a gateway that asked to wait. A send takes the task out of the queue as "pending" just before
// the gateway call and records the answer as a direct submission does (external id, first poll);
// each step is published as a task update. The pause state is kept in the database.
//
// With a daily budget set, a task whose known cost would take the day's spend (of every key, the
// tasks handed to a gateway since local midnight) past the budget is not sent: the whole queue
// pauses for the budget with the notice "已达今日预算". That pause lifts by itself once the next
// task fits again (the budget raised or removed, or a new day); a task of unknown price never
// stops the queue.
class QueueSender {
public:
    QueueSender(std::shared_ptr<repository::TaskRepository> taskRepo,
                std::shared_ptr<repository::QueuePauseRepository> pauses,
                std::shared_ptr<provider::Registry> registry,
                std::shared_ptr<queue::MemoryQueue> memQueue,
                std::shared_ptr<eventbus::ChannelBus> eventBus,
                std::shared_ptr<config::ConfigStore> settings,
                std::shared_ptr<httputil::HostLimiter> limiter, QueueSenderOptions options = {});
    ~QueueSender();
    QueueSender(const QueueSender&) = delete;
    QueueSender& operator=(const QueueSender&) = delete;

    // Reads the kept pauses and starts sending on a thread of its own.
    Status Start();
    // Starts no further send, lets the ones in flight finish within the grace and cuts off the
    // rest. Does nothing when not running.
    void Stop();

    // Looks at the queue again now: tasks were queued, moved or edited.
    void Wake();

    // Pauses the whole queue (`provider` empty) or one provider's tasks, and publishes a
    // "queue_paused" event. Returns once no further send of them can start; sends already
    // started go on. Pausing what is paused only replaces the reason.
    Status Pause(std::string_view provider, std::string_view reason);
    // The opposite, with a "queue_resumed" event. A provider's own pause stays when the whole
    // queue is resumed, and the other way round.
    Status Resume(std::string_view provider, std::string_view reason);
    QueuePauseState PauseState() const;

    // Sends in flight now.
    int Sending() const;

private:
    struct Send {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void run(std::stop_token stop);
    // Starts the next send that may start; false when none may. Called with mu_ held.
    bool startNext(std::chrono::milliseconds& wait);
    void send(std::shared_ptr<model::Task> task, std::string origin);
    void finish(const std::string& origin);
    void failUnsendable(const model::Task& task, const std::string& message);
    void publishPause(std::string_view type, std::string_view provider, std::string_view reason);
    // Whether sending the task would pass the day's budget. Called with mu_ held.
    bool passesBudget(std::string_view taskId);
    // Whether the first task the queue would send fits the budget again. Called with mu_ held.
    bool budgetFitsAgain();
    void reap();

    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<repository::QueuePauseRepository> pauses_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<queue::MemoryQueue> memQueue_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<config::ConfigStore> settings_;
    std::shared_ptr<httputil::HostLimiter> limiter_;
    const QueueSenderOptions options_;

    // Serialises pause and resume with their stored rows.
    std::mutex stateMu_;
    // Guards everything below; held while a send is picked and started, so a pause that has
    // taken it sees no send start after it.
    mutable std::mutex mu_;
    std::condition_variable_any wake_;
    bool paused_ = false;
    std::set<std::string, std::less<>> pausedProviders_;
    std::map<std::string, int, std::less<>> inFlight_;
    int sending_ = 0;
    bool woken_ = false;
    // The whole queue is paused for the budget (not by the user).
    bool budgetPaused_ = false;
    // startNext found the next task over the budget.
    bool budgetHit_ = false;
    std::list<Send> sends_;
    // Stopped when the grace at Stop has run out: the sends still in flight end.
    std::stop_source cutOff_;
    std::jthread loop_;
};

std::shared_ptr<QueueSender> NewQueueSender(
    std::shared_ptr<repository::TaskRepository> taskRepo,
    std::shared_ptr<repository::QueuePauseRepository> pauses,
    std::shared_ptr<provider::Registry> registry, std::shared_ptr<queue::MemoryQueue> memQueue,
    std::shared_ptr<eventbus::ChannelBus> eventBus, std::shared_ptr<config::ConfigStore> settings,
    std::shared_ptr<httputil::HostLimiter> limiter, QueueSenderOptions options = {});

} // namespace reelvane::service
