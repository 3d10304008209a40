/*
 * Turns events into POSTs and sends them from worker threads that share one waiting list. publish
 * builds a delivery for each interested target, and enqueue stores it and starts the workers on
 * first use. A worker takes the due entry with the lowest order whose target is not busy, sends it
 * with the lock released, records the outcome and may queue a retry. mu_ guards the list, the busy
 * set, the results, the counters and the stop flag.
 */
#include "webhook/dispatcher.h"

#include "config/config_store.h"
#include "httputil/client.h"
#include "support/logger.h"
#include "support/time_text.h"
#include "webhook/address_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace reelvane::webhook {

namespace {

constexpr std::string_view kSignatureHeader = "X-Reelvane-Signature";

bool wants(const config::WebhookTarget& target, std::string_view event) {
    return std::ranges::find(target.Events, event) != target.Events.end();
}

// Status 0 means no answer came. Other failures, such as 404 or a redirect that is not followed,
// are final.
bool retryable(const Outcome& o) {
    return o.status == 0 || o.status >= 500 || o.status == 408 || o.status == 429;
}

// The client sits in a shared_ptr so that copies of the returned function use the same one. Its
// own retries are off because work() does the retrying; otherwise the two would multiply.
std::function<Outcome(std::stop_token, const Delivery&)> clientSender(std::chrono::milliseconds timeout) {
    auto client = std::make_shared<httputil::Client>(httputil::NewClient(
        {httputil::WithTimeout(timeout), httputil::WithMaxRetries(0), httputil::WithoutRedirects(),
         httputil::WithMaxBodyBytes(64 * 1024)}));
    return [client](std::stop_token token, const Delivery& d) {
        httputil::Request req{.method = "POST", .url = d.url};
        httputil::setHeader(req.headers, "Content-Type", d.payload.contentType);
        for (const auto& [name, value] : d.payload.headers)
            httputil::setHeader(req.headers, name, value);
        req.body = d.payload.body;
        auto res = client->Send(token, req);
        if (!res)
            return Outcome{0, res.error().text};
        Outcome out{res->status, {}};
        if (!out.ok())
            out.error = fmt::format("HTTP {}", res->status);
        return out;
    };
}

} // namespace

// send_ reads the member options_, not the moved-from parameter, which relies on options_ being
// declared before it.
Dispatcher::Dispatcher(std::shared_ptr<config::ConfigStore> settings, DispatcherOptions options)
    : settings_(std::move(settings)), options_(std::move(options)),
      send_(options_.send ? options_.send : clientSender(options_.timeout)) {}

Dispatcher::~Dispatcher() {
    stop();
}

void Dispatcher::stop() {
    std::vector<std::jthread> workers;
    {
        std::lock_guard lock(mu_);
        stopped_ = true;
        waiting_.clear();
        // The threads are taken out under the lock but joined after it is released: a worker needs
        // mu_ to finish, so joining while holding it would deadlock. A second call finds no
        // threads left.
        workers = std::move(workers_);
    }
    // All workers are told to stop before the first join, so their sends wind down together rather
    // than one after another.
    for (auto& w : workers)
        w.request_stop();
    wake_.notify_all();
    // jthreads join as they go out of scope.
}

Delivery Dispatcher::build(const config::WebhookTarget& target, const Event& event) const {
    Delivery d{target.ID, target.URL, event.name,
               render(event, target.Format, toRfc3339(nowUtc())), 1};
    // The signature covers the rendered body, so it is computed after render. Retries resend this
    // same body, timestamp and signature.
    if (!target.Secret.empty())
        d.payload.headers.emplace_back(kSignatureHeader, signature(target.Secret, d.payload.body));
    return d;
}

void Dispatcher::publish(const Event& event) {
    // One snapshot serves the whole loop, so every target is judged by the same settings.
    const auto cfg = settings_->snapshot();
    for (const auto& target : cfg->Webhooks) {
        if (!wants(target, event.name))
            continue;
        // A file edited by hand may name the program itself; it is never sent there.
        if (auto st = checkTargetAddress(target.URL); !st) {
            log::warn("Webhook 地址不可用，已跳过",
                      {{"target", originOf(target.URL)}, {"event", event.name}, {"error", st.error()}});
            continue;
        }
        enqueue(build(target, event), std::chrono::steady_clock::now());
    }
}

void Dispatcher::enqueue(Delivery delivery, std::chrono::steady_clock::time_point due) {
    std::lock_guard lock(mu_);
    // A worker can arrive here with a retry after stop() has emptied the list; returning keeps it
    // empty and starts no new threads.
    if (stopped_)
        return;
    const auto ofTarget = [&](const Waiting& w) { return w.delivery.targetId == delivery.targetId; };
    if (std::size_t(std::ranges::count_if(waiting_, ofTarget)) >= options_.maxWaitingPerTarget) {
        // Entries of other targets are given the largest possible order so that they lose. With
        // orders 4 and 9 for this target and 2 for another, 4 is dropped.
        auto oldest = std::ranges::min_element(waiting_, {}, [&](const Waiting& w) {
            return ofTarget(w) ? w.order : std::numeric_limits<std::uint64_t>::max();
        });
        log::warn("Webhook 待发送过多，丢弃最早的一条",
                  {{"target", originOf(oldest->delivery.url)}, {"event", oldest->delivery.event}});
        waiting_.erase(oldest);
    }
    // A retry gets a fresh order too, so it ranks behind deliveries queued while it was being
    // sent.
    waiting_.push_back({due, ++order_, std::move(delivery)});
    ++changes_;
    // New threads first lock mu_, so they wait until this call releases it. At least one starts
    // even if the option is 0 or less.
    if (workers_.empty())
        for (int i = 0; i < std::max(1, options_.workers); ++i)
            workers_.emplace_back([this](std::stop_token token) { work(token); });
    wake_.notify_one();
}

void Dispatcher::work(std::stop_token token) {
    std::unique_lock lock(mu_);
    while (!token.stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        auto next = waiting_.end();
        std::optional<std::chrono::steady_clock::time_point> wakeAt;
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            // The due time of a busy target is not considered for wakeAt: when the target comes
            // free, changes_ moves and the list is scanned again.
            if (busy_.contains(it->delivery.targetId))
                continue;
            if (it->due > now) {
                wakeAt = wakeAt ? std::min(*wakeAt, it->due) : it->due;
                continue;
            }
            // Lowest order wins among due entries, so a retry still waiting out its delay does not
            // hold back later deliveries, even to the same target.
            if (next == waiting_.end() || it->order < next->order)
                next = it;
        }
        if (next == waiting_.end()) {
            // Woken by a new delivery, a target coming free, the next due time or the stop.
            const std::uint64_t seen = changes_;
            const auto changed = [&] { return changes_ != seen; };
            if (wakeAt)
                wake_.wait_until(lock, token, *wakeAt, changed);
            else
                wake_.wait(lock, token, changed);
            continue;
        }
        // Moved out before the erase invalidates the iterator. The target is marked busy before
        // unlocking, or another worker could start a second attempt to it.
        Delivery d = std::move(next->delivery);
        waiting_.erase(next);
        busy_.insert(d.targetId);
        lock.unlock();
        const Outcome outcome = sendOnce(token, d);
        lock.lock();
        busy_.erase(d.targetId);
        ++changes_;
        // With three delays, attempts 1 to 3 may be followed by another and the fourth is the
        // last.
        const bool retry = !outcome.ok() && retryable(outcome) && !token.stop_requested() &&
                           std::size_t(d.attempt) <= options_.retryDelays.size();
        // finish and enqueue lock mu_ themselves, and it is not recursive.
        lock.unlock();
        // A stop ends the attempt; that is no failure of the target.
        if (!token.stop_requested())
            finish(d, outcome, retry);
        if (retry) {
            // Attempt counts from 1 and the delays from 0: after attempt 1 the default pause is
            // retryDelays[0], 10 seconds.
            const auto delay = options_.retryDelays[std::size_t(d.attempt) - 1];
            ++d.attempt;
            enqueue(std::move(d), std::chrono::steady_clock::now() + delay);
        }
        // Wakes all waiting workers, since the freed target may have entries they passed over.
        wake_.notify_all();
        lock.lock();
    }
}

Outcome Dispatcher::sendOnce(std::stop_token token, const Delivery& d) {
    // An exception leaving a worker thread would end the program, so it becomes an outcome with
    // status 0, which counts as retryable.
    try {
        return send_(token, d);
    } catch (const std::exception& e) {
        return Outcome{0, e.what()};
    }
}

void Dispatcher::finish(const Delivery& d, const Outcome& outcome, bool willRetry) {
    {
        std::lock_guard lock(mu_);
        if (!d.targetId.empty())
            results_[d.targetId] = {d.event, outcome.ok(), outcome.status, outcome.error, d.attempt,
                                    std::chrono::system_clock::now()};
    }
    // A failure that will be retried is recorded but not logged, so four failed attempts give one
    // warning, with attempts=4.
    if (!outcome.ok() && !willRetry)
        log::warn("Webhook 发送失败", {{"target", originOf(d.url)},
                                      {"event", d.event},
                                      {"attempts", d.attempt},
                                      {"status", outcome.status},
                                      {"error", outcome.error}});
}

// Bypasses the waiting list and busy_, so it can run beside a worker's attempt to the same target.
Outcome Dispatcher::sendTest(std::stop_token token, const config::WebhookTarget& target) {
    const Delivery d = build(target, Event{.name = std::string(kTest)});
    const Outcome outcome = sendOnce(token, d);
    finish(d, outcome, false);
    return outcome;
}

void Dispatcher::setOwnPort(int port) {
    std::lock_guard lock(mu_);
    ownPort_ = port;
}

Status Dispatcher::checkTargetAddress(std::string_view url) const {
    // Must be called without mu_ held, as it is locked below. The configured port is always
    // checked; the listening one joins it once setOwnPort has given a positive value.
    std::vector<int> ports{settings_->snapshot()->ServerPort};
    {
        std::lock_guard lock(mu_);
        if (ownPort_ > 0)
            ports.push_back(ownPort_);
    }
    return checkAddress(url, ports);
}

std::map<std::string, LastResult> Dispatcher::lastResults() const {
    std::lock_guard lock(mu_);
    return results_;
}

std::shared_ptr<Dispatcher> NewDispatcher(std::shared_ptr<config::ConfigStore> settings,
                                          DispatcherOptions options) {
    return std::make_shared<Dispatcher>(std::move(settings), std::move(options));
}

} // namespace reelvane::webhook
