/*
 * Moves log lines from the serving threads to one background thread. Callers append under a mutex
 * and return. The writer swaps the waiting lines out under the same mutex, then unlocks before it
 * writes, so a slow write holds no lock that push needs. The queue object and the thread share
 * ownership of the state, so either may end first.
 */
#include "api/middleware/access_log_queue.h"

#include "support/time_text.h"

#include <fmt/format.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace reelvane::api::middleware {

namespace {

void writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        // An interrupted write has taken nothing, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a reader that is gone or a full disk: the log is not worth stopping for
        // A pipe may take part of the data; the loop goes on with the rest.
        data.remove_prefix(std::size_t(n));
    }
}

std::string droppedNote(std::uint64_t count) {
    return fmt::format("{} | 请求日志队列已满，丢弃了 {} 行\n",
                       toLogTime(std::chrono::system_clock::now()), count);
}

} // namespace

// Everything below mu is read and written with it held. The sink and maxLines are set before the
// thread starts and stay unchanged, so emit can use the sink unlocked.
struct AccessLogQueue::State {
    AccessLogSink sink;
    std::size_t maxLines = 0;

    std::mutex mu;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::string> lines;
    std::uint64_t droppedUnreported = 0;
    std::uint64_t droppedTotal = 0;
    bool stopping = false;
    bool done = false;

    void emit(const std::vector<std::string>& batch, std::uint64_t dropped) {
        if (sink) {
            if (dropped)
                sink(droppedNote(dropped));
            for (const auto& line : batch)
                sink(line);
            return;
        }
        std::string out = dropped ? droppedNote(dropped) : std::string();
        for (const auto& line : batch)
            out += line;
        // The note and the batch are joined first, so they normally go out in one system call.
        writeAll(STDOUT_FILENO, out);
    }

    void run() {
        // Belt and braces where the process did not ignore SIGPIPE: a blocked signal raised by
        // this thread's write stays pending and harmless; the write fails with EPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        std::vector<std::string> batch;
        std::unique_lock lock(mu);
        while (true) {
            wake.wait(lock, [this] { return stopping || !lines.empty() || droppedUnreported; });
            // Stopping alone does not end the loop: lines and drop counts still waiting are
            // written first.
            if (lines.empty() && !droppedUnreported && stopping)
                break;
            // The swap takes constant time and hands the emptied batch back with its capacity, so
            // the two vectors take turns.
            batch.swap(lines);
            const std::uint64_t dropped = std::exchange(droppedUnreported, 0);
            lock.unlock();
            emit(batch, dropped);
            batch.clear();
            lock.lock();
        }
        done = true;
        finished.notify_all();
    }
};

AccessLogQueue::AccessLogQueue(AccessLogSink sink, std::size_t maxLines)
    : state_(std::make_shared<State>()) {
    state_->sink = std::move(sink);
    state_->maxLines = maxLines;
    state_->lines.reserve(64);
    // Detached because a join would wait forever on a stuck write; the captured pointer keeps the
    // state alive for the thread.
    std::thread([state = state_] { state->run(); }).detach();
}

AccessLogQueue::~AccessLogQueue() {
    stop();
}

void AccessLogQueue::push(std::string_view line) {
    std::lock_guard lock(state_->mu);
    if (state_->stopping)
        return;
    if (state_->lines.size() >= state_->maxLines) {
        ++state_->droppedUnreported;
        ++state_->droppedTotal;
        return;
    }
    state_->lines.emplace_back(line);
    // Only the first line needs a wake-up. With more waiting, the writer was already notified or
    // is busy, and it tests the condition again before it sleeps.
    if (state_->lines.size() == 1)
        state_->wake.notify_one();
}

void AccessLogQueue::stop(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mu);
    state_->stopping = true;
    state_->wake.notify_one();
    // Returns early once the writer is done, so the destructor's call after an explicit stop costs
    // nothing then.
    state_->finished.wait_for(lock, limit, [this] { return state_->done; });
}

std::uint64_t AccessLogQueue::droppedLines() const {
    std::lock_guard lock(state_->mu);
    return state_->droppedTotal;
}

} // namespace reelvane::api::middleware
