#include "api/server/core.h"

#include <thread>

#include <malloc.h>

namespace reelvane::api::server {

std::uint64_t Core::track(std::weak_ptr<Closeable> connection) {
    std::lock_guard lock(mu_);
    const std::uint64_t id = ++nextId_;
    connections_.emplace(id, std::move(connection));
    return id;
}

void Core::untrack(std::uint64_t id) {
    std::lock_guard lock(mu_);
    connections_.erase(id);
}

std::vector<std::shared_ptr<Closeable>> Core::connections() {
    std::vector<std::shared_ptr<Closeable>> out;
    std::lock_guard lock(mu_);
    for (const auto& [id, weak] : connections_)
        if (auto c = weak.lock())
            out.push_back(std::move(c));
    return out;
}

void Core::unlink(LaneNode& node) {
    if (node.lane == Lane::none)
        return;
    LaneList& list = lanes_[std::size_t(node.lane)];
    (node.prev ? node.prev->next : list.head) = node.next;
    (node.next ? node.next->prev : list.tail) = node.prev;
    node.prev = node.next = nullptr;
    node.lane = Lane::none;
}

bool Core::enterLane(LaneNode& node, Lane lane) {
    std::lock_guard lock(laneMu_);
    if (node.evicted)
        return false;
    if (node.lane == lane)
        return true;
    unlink(node);
    if (lane == Lane::none)
        return true;
    LaneList& list = lanes_[std::size_t(lane)];
    node.lane = lane;
    node.prev = list.tail;
    (list.tail ? list.tail->next : list.head) = &node;
    list.tail = &node;
    return true;
}

std::shared_ptr<Closeable> Core::evictOne() {
    std::lock_guard lock(laneMu_);
    for (const Lane lane : {Lane::header, Lane::idle}) {
        LaneList& list = lanes_[std::size_t(lane)];
        while (LaneNode* node = list.head) {
            unlink(*node);
            node->evicted = true;
            // A connection on its way out (its owner gone) is no room gained; try the next.
            if (auto owner = node->owner.lock())
                return owner;
        }
    }
    return nullptr;
}

void Core::requestStarted() {
    inProgress_.fetch_add(1, std::memory_order_relaxed);
}

void Core::requestFinished() {
    inProgress_.fetch_sub(1, std::memory_order_release);
}

// Shutdown is rare and the counter is touched by every request, so the waiter polls rather than
// making each request take a lock.
bool Core::waitForRequests(std::chrono::steady_clock::time_point deadline) {
    while (inProgress_.load(std::memory_order_acquire) != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool Core::reserveBody(std::size_t bytes) {
    std::size_t held = bodyBytes_.load(std::memory_order_relaxed);
    do {
        if (held + bytes > options.maxBodyBytesInFlight)
            return false;
    } while (!bodyBytes_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}

void Core::releaseBody(std::size_t bytes) {
    bodyBytes_.fetch_sub(bytes, std::memory_order_relaxed);
}

void Core::largeBodyStarted() {
    largeBodies_.fetch_add(1, std::memory_order_relaxed);
}

// Large bodies leave the heap fragmented with free memory the allocator keeps; handing it back
// walks the heap, which is cheap when nothing large is in use. Run off the I/O threads.
void Core::largeBodyEnded(bool trim) {
    if (largeBodies_.fetch_sub(1, std::memory_order_acq_rel) != 1 || !trim)
        return;
    if (pool && !stopping.load())
        pool->submit([] { ::malloc_trim(0); });
}

void Core::logAccess(const middleware::AccessRecord& record) {
    thread_local std::string line;
    line.clear();
    middleware::appendAccessLine(line, record);
    if (accessLog)
        accessLog->push(line);
}

} // namespace reelvane::api::server
