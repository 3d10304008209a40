/*
 * Takes queued tasks one at a time and submits each to its provider's gateway on a thread of its
 * own. A single loop sleeps on wake_ and calls startNext, which skips paused providers and full or
 * held gateways, claims a task and starts its send; the send records its outcome and calls finish,
 * which frees the place and wakes the loop. The pause flags and the counters are kept under mu_,
 * while stateMu_ puts Pause and Resume in order and is taken before mu_.
 */
#include "service/queue_sender.h"

#include "config/config_store.h"
#include "eventbus/channel_bus.h"
#include "httputil/host_limiter.h"
#include "model/task.h"
#include "provider/registry.h"
#include "queue/handlers/task_update_message.h"
#include "repository/queue_pause_repository.h"
#include "repository/task_repository.h"
#include "service/cost.h"
#include "service/submission_outcome.h"
#include "service/task_preparation.h"
#include "support/logger.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace reelvane::service {

using namespace std::chrono_literals;

namespace {
// After a failed read of the queue, the next look waits this long.
constexpr auto kAfterReadError = 1s;
} // namespace

QueueSender::QueueSender(std::shared_ptr<repository::TaskRepository> taskRepo,
                         std::shared_ptr<repository::QueuePauseRepository> pauses,
                         std::shared_ptr<provider::Registry> registry,
                         std::shared_ptr<queue::MemoryQueue> memQueue,
                         std::shared_ptr<eventbus::ChannelBus> eventBus,
                         std::shared_ptr<config::ConfigStore> settings,
                         std::shared_ptr<httputil::HostLimiter> limiter, QueueSenderOptions options)
    : taskRepo_(std::move(taskRepo)), pauses_(std::move(pauses)), registry_(std::move(registry)),
      memQueue_(std::move(memQueue)), eventBus_(std::move(eventBus)),
      settings_(std::move(settings)), limiter_(std::move(limiter)), options_(options) {}

QueueSender::~QueueSender() {
    Stop();
}

// The kept pauses are loaded before the loop exists, so no task goes out under a pause from an
// earlier run; if they cannot be read, nothing starts. A second call while the loop runs changes
// nothing.
Status QueueSender::Start() {
    if (loop_.joinable())
        return {};
    auto kept = pauses_->List();
    if (!kept)
        return fail(kept.error().wrap("读取队列暂停状态失败"));
    {
        std::lock_guard lock(mu_);
        for (const auto& row : *kept) {
            if (row.Scope.empty()) {
                paused_ = true;
                budgetPaused_ = row.Reason == kPauseByBudget;
            } else
                pausedProviders_.insert(row.Scope);
        }
    }
    if (!kept->empty())
        log::info("队列保持暂停", {{"count", kept->size()}});
    // A stop source cannot be reset, and Stop leaves this one stopped, so each start needs a new
    // one.
    cutOff_ = std::stop_source();
    loop_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return {};
}

// The loop goes first so that no new send starts. The running ones then get stopGrace to end by
// themselves; whatever remains is told to stop through cutOff_ and is joined.
void QueueSender::Stop() {
    if (!loop_.joinable())
        return;
    loop_.request_stop();
    loop_.join();
    std::list<Send> sends;
    {
        std::unique_lock lock(mu_);
        wake_.wait_for(lock, options_.stopGrace, [&] { return sending_ == 0; });
        sends = std::move(sends_);
    }
    cutOff_.request_stop();
    // Joined without the lock: a send takes it when it ends.
    sends.clear();
}

void QueueSender::Wake() {
    std::lock_guard lock(mu_);
    woken_ = true;
    wake_.notify_all();
}

// Holds mu_ except while it waits or calls Pause or Resume, so startNext, reap and budgetFitsAgain
// run under it. At most one task is started per pass, and the queue is read afresh for the next.
void QueueSender::run(std::stop_token stop) {
    std::unique_lock lock(mu_);
    while (!stop.stop_requested()) {
        reap();
        std::chrono::milliseconds wait = options_.idleLook;
        if (!paused_ && startNext(wait))
            continue;
        // Pause and Resume take the lock themselves.
        if (std::exchange(budgetHit_, false)) {
            lock.unlock();
            // If the pause cannot be stored, the loop falls through to the wait instead of trying
            // again at once.
            const bool paused = bool(Pause("", kPauseByBudget));
            lock.lock();
            if (paused)
                continue;
        } else if (paused_ && budgetPaused_ && budgetFitsAgain()) {
            lock.unlock();
            const bool resumed = bool(Resume("", kPauseByBudget));
            lock.lock();
            if (resumed)
                continue;
        }
        woken_ = false;
        // Wake, finish and Resume set woken_; Pause does not, since it gives the loop nothing to
        // send. A stop request ends the wait as well.
        wake_.wait_for(lock, stop, wait, [&] { return woken_; });
    }
}

// True asks for another look at once, false for a sleep of at most `wait`, which is only ever
// shortened here.
bool QueueSender::startNext(std::chrono::milliseconds& wait) {
    auto heads = taskRepo_->GetQueueHeads();
    if (!heads) {
        log::error("读取队列失败", {{"error", heads.error()}});
        wait = std::min<std::chrono::milliseconds>(wait, kAfterReadError);
        return false;
    }
    const int cap = std::max(1, settings_->snapshot()->GatewayConcurrency);
    for (const auto& head : *heads) {
        if (pausedProviders_.contains(head.ProviderName))
            continue;
        auto prov = registry_->Get(head.ProviderName);
        std::string origin;
        if (prov) {
            origin = httputil::originOf(prov->GatewayURL());
            // Counted by origin, so providers behind one gateway share its cap. The wait is not
            // shortened, because finish wakes the loop when a place is free.
            if (const auto it = inFlight_.find(origin); it != inFlight_.end() && it->second >= cap)
                continue;
            if (const auto held = limiter_ ? limiter_->heldFor(origin) : 0ms; held > 0ms) {
                wait = std::min(wait, held);
                continue;
            }
        }
        if (passesBudget(head.TaskID)) {
            budgetHit_ = true;
            return false;
        }
        // The pause, the cap, the hold and the budget are checked before this, because nothing
        // here returns a claimed task to the queue.
        auto claimed = taskRepo_->ClaimQueued(head.TaskID);
        if (!claimed) {
            log::error("取出队列任务失败", {{"taskId", head.TaskID}, {"error", claimed.error()}});
            wait = std::min<std::chrono::milliseconds>(wait, kAfterReadError);
            return false;
        }
        // Cancelled, edited into another provider or deleted meanwhile: look again.
        if (!*claimed)
            return true;
        auto task = std::make_shared<model::Task>(std::move(**claimed));
        if (!prov) {
            failUnsendable(*task, fmt::format("不支持的渠道: {}", head.ProviderName));
            return true;
        }
        if (!task->Model) {
            failUnsendable(*task, "模型不存在");
            return true;
        }
        // Counted before the thread starts, so the next pass already sees the place taken; finish
        // takes both back.
        ++inFlight_[origin];
        ++sending_;
        auto done = std::make_shared<std::atomic<bool>>(false);
        sends_.push_back(
            Send{std::jthread([this, task, prov, origin, done] {
                     const auto token = cutOff_.get_token();
                     queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, task->ID);
                     const auto outcome = prov->Submit(token, storedParams(*task));
                     // After the cut-off the outcome is not recorded, and the task stays as the
                     // claim left it.
                     if (token.stop_requested()) {
                         log::warn("程序退出时提交未完成", {{"taskId", task->ID}});
                     } else {
                         (void)recordSubmission(*taskRepo_, *memQueue_, task->ID,
                                                task->SubmitAttempt, outcome, options_.firstPoll);
                         queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, task->ID);
                     }
                     finish(origin);
                     // Set last: reap joins the thread while holding mu_, which finish needs, so a
                     // flag set earlier could make the two wait for each other.
                     done->store(true);
                 }),
                 done});
        return true;
    }
    return false;
}

void QueueSender::finish(const std::string& origin) {
    std::lock_guard lock(mu_);
    if (const auto it = inFlight_.find(origin); it != inFlight_.end() && --it->second <= 0)
        inFlight_.erase(it);
    --sending_;
    woken_ = true;
    wake_.notify_all();
}

void QueueSender::reap() {
    for (auto it = sends_.begin(); it != sends_.end();) {
        if (it->done->load())
            it = sends_.erase(it);
        else
            ++it;
    }
}

void QueueSender::failUnsendable(const model::Task& task, const std::string& message) {
    (void)recordSubmission(*taskRepo_, *memQueue_, task.ID, task.SubmitAttempt, fail(message),
                           options_.firstPoll);
    queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, task.ID);
}

Status QueueSender::Pause(std::string_view provider, std::string_view reason) {
    std::lock_guard state(stateMu_);
    // Stored first: if that fails, the flags in memory are left as they were. stateMu_ stays held
    // to the end, so the events of concurrent calls come out in the order of the changes.
    TRY(pauses_->Set(provider, reason));
    {
        // Taken only between two picks: a send being started is started before this returns.
        std::lock_guard lock(mu_);
        if (provider.empty()) {
            paused_ = true;
            // A user's pause over a budget pause clears this mark, so the loop no longer lifts it.
            budgetPaused_ = reason == kPauseByBudget;
        } else {
            pausedProviders_.emplace(provider);
        }
    }
    if (reason == kPauseByBudget)
        log::warn(kBudgetNotice,
                  {{"budget", fmt::format("{}", settings_->snapshot()->DailyBudget)}});
    log::info("队列已暂停", {{"provider", provider}, {"reason", reason}});
    publishPause("queue_paused", provider, reason);
    return {};
}

// The reason goes only into the log and the event. If the next task still exceeds the budget after
// a resume by hand, the loop pauses the queue again.
Status QueueSender::Resume(std::string_view provider, std::string_view reason) {
    std::lock_guard state(stateMu_);
    TRY(pauses_->Clear(provider));
    {
        std::lock_guard lock(mu_);
        if (provider.empty()) {
            paused_ = false;
            budgetPaused_ = false;
        } else if (const auto it = pausedProviders_.find(provider); it != pausedProviders_.end())
            pausedProviders_.erase(it);
        woken_ = true;
        wake_.notify_all();
    }
    log::info("队列已继续", {{"provider", provider}, {"reason", reason}});
    publishPause("queue_resumed", provider, reason);
    return {};
}

QueuePauseState QueueSender::PauseState() const {
    std::lock_guard lock(mu_);
    return {paused_, {pausedProviders_.begin(), pausedProviders_.end()}, paused_ && budgetPaused_};
}

int QueueSender::Sending() const {
    std::lock_guard lock(mu_);
    return sending_;
}

void QueueSender::publishPause(std::string_view type, std::string_view provider,
                               std::string_view reason) {
    if (!eventBus_)
        return;
    // PauseState takes mu_, so callers must have released it.
    const QueuePauseState now = PauseState();
    boost::json::array providers;
    for (const auto& name : now.pausedProviders)
        providers.emplace_back(name);
    boost::json::object data;
    if (!provider.empty())
        data.emplace("provider", provider);
    data.emplace("reason", reason);
    if (type == "queue_paused" && reason == kPauseByBudget)
        data.emplace("message", kBudgetNotice);
    data.emplace("paused", now.paused);
    data.emplace("pausedProviders", std::move(providers));
    eventBus_->Publish(
        boost::json::serialize(boost::json::object{{"type", type}, {"data", std::move(data)}}));
}

// True means that the task would take the day over the budget. Without a budget or a known cost,
// or when a read fails, the answer is false and the task is not held.
bool QueueSender::passesBudget(std::string_view taskId) {
    const auto cfg = settings_->snapshot();
    if (cfg->DailyBudget <= 0)
        return false;
    const auto task = taskRepo_->GetByID(taskId);
    if (!task || !task->CostMicros)
        return false;
    const auto spent = taskRepo_->GetSpentSince(localDayStart(nowUtc()));
    if (!spent) {
        log::error("读取今日花费失败", {{"error", spent.error()}});
        return false;
    }
    // The budget is in whole units: with 2, a spend of 1900000 and a task of 100000 just fit,
    // while 100001 is too much.
    return double(*spent + *task->CostMicros) > cfg->DailyBudget * 1e6;
}

// The first head whose provider is not paused decides. Spend counts from local midnight, so one of
// the loop's regular looks on a new day can lift the pause without a timer of its own.
bool QueueSender::budgetFitsAgain() {
    const auto heads = taskRepo_->GetQueueHeads();
    if (!heads)
        return false;
    for (const auto& head : *heads)
        if (!pausedProviders_.contains(head.ProviderName))
            return !passesBudget(head.TaskID);
    // Nothing left to send: the pause has nothing to hold back once the day's spend fits.
    const auto cfg = settings_->snapshot();
    const auto spent = taskRepo_->GetSpentSince(localDayStart(nowUtc()));
    return cfg->DailyBudget <= 0 || (spent && double(*spent) < cfg->DailyBudget * 1e6);
}

std::shared_ptr<QueueSender> NewQueueSender(
    std::shared_ptr<repository::TaskRepository> taskRepo,
    std::shared_ptr<repository::QueuePauseRepository> pauses,
    std::shared_ptr<provider::Registry> registry, std::shared_ptr<queue::MemoryQueue> memQueue,
    std::shared_ptr<eventbus::ChannelBus> eventBus, std::shared_ptr<config::ConfigStore> settings,
    std::shared_ptr<httputil::HostLimiter> limiter, QueueSenderOptions options) {
    return std::make_shared<QueueSender>(
        std::move(taskRepo), std::move(pauses), std::move(registry), std::move(memQueue),
        std::move(eventBus), std::move(settings), std::move(limiter), options);
}

} // namespace reelvane::service
