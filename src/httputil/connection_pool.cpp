/*
 * Runs blocking curl transfers that a stop token can interrupt, and recycles their handles.
 * `acquire` hands out an idle Connection or creates one, the holder configures `easy()` and calls
 * `perform`, and the Lease's destructor returns it through `giveBack`. The mutex guards only the
 * idle list, since a leased Connection belongs to its Lease alone. A Lease keeps a plain pointer
 * to the pool, so the pool must outlive it and stay at the same address.
 */
#include "httputil/connection_pool.h"

#include <mutex>

namespace reelvane::httputil {

namespace {

// Beyond this many idle connections a returned one is closed rather than kept.
constexpr std::size_t maxIdle = 16;

// curl_multi_poll wakes at least this often even without activity; the stop token does not
// depend on it, since a stop request wakes the poll itself.
constexpr int pollMillis = 1000;

} // namespace

void ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<std::unique_ptr<Connection>> Connection::create() {
    ensureCurlInitialised();
    CURL* easy = curl_easy_init();
    if (!easy)
        return fail("初始化 HTTP 客户端失败");
    CURLM* multi = curl_multi_init();
    if (!multi) {
        curl_easy_cleanup(easy);
        return fail("初始化 HTTP 客户端失败");
    }
    return std::unique_ptr<Connection>(new Connection(easy, multi));
}

Connection::~Connection() {
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
}

Connection::Outcome Connection::perform(std::stop_token token) {
    Outcome out;
    if (auto mc = curl_multi_add_handle(multi_, easy_); mc != CURLM_OK) {
        out.multiError = curl_multi_strerror(mc);
        return out;
    }
    {
        // A stop that lands between the check below and the poll is not lost: the wakeup makes the
        // next poll return at once. Leaving this scope waits for a callback still running on
        // another thread.
        std::stop_callback wake(token, [this] { curl_multi_wakeup(multi_); });
        int running = 1;
        while (true) {
            if (token.stop_requested()) {
                out.cancelled = true;
                break;
            }
            if (auto mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
                out.multiError = curl_multi_strerror(mc);
                break;
            }
            if (running == 0)
                break;
            if (auto mc = curl_multi_poll(multi_, nullptr, 0, pollMillis, nullptr);
                mc != CURLM_OK) {
                out.multiError = curl_multi_strerror(mc);
                break;
            }
        }
    }
    // Read before the handle is removed, because removal drops its queued message. After a stop or
    // a multi error `code` can still be CURLE_OK, so it counts only when `cancelled` and
    // `multiError` are unset.
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_)
            out.code = msg->data.result;
    }
    curl_multi_remove_handle(multi_, easy_);
    return out;
}

Result<ConnectionPool::Lease> ConnectionPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            // The last one returned is the likeliest to have a connection still open.
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(conn));
        }
    }
    return Lease(this, TRY(Connection::create()));
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> conn) {
    {
        std::lock_guard lock(mutex_);
        if (idle_.size() < maxIdle) {
            idle_.push_back(std::move(conn));
            return;
        }
    }
    // Closed here, outside the lock.
}

} // namespace reelvane::httputil
