#pragma once

// Internal to the server's own source files: the state that connections share.

#include "api/middleware/access_log_queue.h"
#include "api/middleware/request_log.h"
#include "api/router.h"
#include "api/server.h"
#include "api/server/worker_pool.h"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <vector>

namespace reelvane::api::server {

// A connection the server can end at shutdown. Called from any thread.
class Closeable {
public:
    virtual ~Closeable() = default;
    // Gentle: end the connection once it has no request in progress. Forced: end it now.
    virtual void shutdown(bool force) = 0;
};

// Where an HTTP connection stands, for choosing one to close when the server is full: waiting
// for the head of a request, or kept alive between requests. A connection in neither lane (a
// request in progress, a WebSocket) is never chosen.
enum class Lane : std::uint8_t { none, header, idle };

// Links a connection into its lane; lives inside the connection. Guarded by the core's lane lock.
struct LaneNode {
    LaneNode* prev = nullptr;
    LaneNode* next = nullptr;
    Lane lane = Lane::none;
    bool evicted = false;
    std::weak_ptr<Closeable> owner;
};

// Counts one open connection (HTTP or WebSocket) while it lives; moves with the socket.
class ConnectionSlot {
public:
    ConnectionSlot() = default;
    explicit ConnectionSlot(std::atomic<std::size_t>& count) : count_(&count) {
        count.fetch_add(1);
    }
    ConnectionSlot(ConnectionSlot&& other) noexcept
        : count_(std::exchange(other.count_, nullptr)) {}
    ConnectionSlot& operator=(ConnectionSlot&& other) noexcept {
        std::swap(count_, other.count_);
        return *this;
    }
    ~ConnectionSlot() {
        if (count_)
            count_->fetch_sub(1);
    }

private:
    std::atomic<std::size_t>* count_ = nullptr;
};

// Shared by the server and every connection; connections keep it alive, so the I/O contexts
// outlive every socket and timer that belongs to them.
struct Core {
    // Owned by the server, which outlives every use from a connection. Not shared: a WebSocket
    // connection can outlive the server, and the router owns the WebSocket handler, whose client
    // set holds the connections.
    const Router* router = nullptr;
    ServerOptions options;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    WorkerPool* pool = nullptr;       // used on I/O threads only, while they run
    WorkerPool* remotePool = nullptr; // handlers that wait on a gateway or the image host
    std::atomic<bool> stopping{false};
    std::stop_source stop; // stops the tokens of requests still running at shutdown

    std::uint64_t track(std::weak_ptr<Closeable> connection);
    void untrack(std::uint64_t id);
    std::vector<std::shared_ptr<Closeable>> connections();

    // Requests between "headers read" and "answer written".
    void requestStarted();
    void requestFinished();
    // False when `deadline` passed with requests still in progress.
    bool waitForRequests(std::chrono::steady_clock::time_point deadline);

    // Queued for the log's own thread; never blocks.
    // Bytes of request bodies in flight, bounded by options.maxBodyBytesInFlight.
    bool reserveBody(std::size_t bytes);
    void releaseBody(std::size_t bytes);
    // Large bodies in flight: when the last one ends, freed memory goes back to the system.
    void largeBodyStarted();
    void largeBodyEnded(bool trim = true);

    std::atomic<std::size_t> openConnections{0};

    // Moves the connection to the back of `lane` (staying put when it is there already); false
    // when it was chosen for closing, which it must then do.
    bool enterLane(LaneNode& node, Lane lane);
    // Picks the connection that has waited longest for a request head, else the one idle
    // longest, takes it out of its lane and gives it to be closed; null when there is none.
    std::shared_ptr<Closeable> evictOne();

    void logAccess(const middleware::AccessRecord& record);
    std::unique_ptr<middleware::AccessLogQueue> accessLog;

private:
    std::mutex mu_;
    std::unordered_map<std::uint64_t, std::weak_ptr<Closeable>> connections_;
    std::uint64_t nextId_ = 0;
    std::atomic<std::size_t> inProgress_{0};
    std::atomic<std::size_t> bodyBytes_{0};
    std::atomic<std::size_t> largeBodies_{0};

    struct LaneList {
        LaneNode* head = nullptr;
        LaneNode* tail = nullptr;
    };
    void unlink(LaneNode& node);
    std::mutex laneMu_;
    LaneList lanes_[3]; // by Lane; the first is unused
};

} // namespace reelvane::api::server
