#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace reelvane {

// A mutex handed to its waiters in the order they asked for it. std::mutex lets a thread that
// just released it take it again ahead of the others, so under steady contention one waiter can
// starve for seconds; here the longest wait is bounded by the work queued ahead of it.
class FairMutex {
public:
    FairMutex() = default;
    FairMutex(const FairMutex&) = delete;
    FairMutex& operator=(const FairMutex&) = delete;

    void lock() {
        std::unique_lock guard(mu_);
        if (!locked_) {
            locked_ = true;
            return;
        }
        Waiter me;
        waiters_.push_back(&me);
        me.turn.wait(guard, [&] { return me.granted; });
    }

    bool try_lock() {
        std::lock_guard guard(mu_);
        if (locked_)
            return false;
        locked_ = true;
        return true;
    }

    void unlock() {
        std::lock_guard guard(mu_);
        if (waiters_.empty()) {
            locked_ = false;
            return;
        }
        // Ownership passes straight to the first waiter: nobody can slip in between.
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        next->granted = true;
        next->turn.notify_one();
    }

    // How many threads wait for the lock now.
    std::size_t waiting() {
        std::lock_guard guard(mu_);
        return waiters_.size();
    }

private:
    struct Waiter {
        std::condition_variable turn;
        bool granted = false;
    };

    std::mutex mu_;
    bool locked_ = false;
    std::deque<Waiter*> waiters_;
};

} // namespace reelvane
