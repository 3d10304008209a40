#pragma once

#include "support/error.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace reelvane::httputil {

// One easy handle with the multi handle that drives it. The multi handle owns the connection
// cache, so a connection outlives the transfer that opened it and the next transfer on this
// Connection to the same host reuses it.
class Connection {
public:
    static Result<std::unique_ptr<Connection>> create();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    CURL* easy() const { return easy_; }

    struct Outcome {
        bool cancelled = false;
        CURLcode code = CURLE_OK;
        std::string multiError; // set when the multi interface itself failed
    };

    // Runs the transfer configured on `easy()` to its end. A stop request wakes the wait at once
    // and abandons the transfer (its connection is closed, not reused).
    Outcome perform(std::stop_token token);

private:
    Connection(CURL* easy, CURLM* multi) : easy_(easy), multi_(multi) {}

    CURL* easy_;
    CURLM* multi_;
};

// Idle connections shared by the threads of one client: a call takes one (or opens a new one)
// and gives it back when done, so no two transfers ever share a handle.
class ConnectionPool {
public:
    class Lease {
    public:
        Lease(ConnectionPool* pool, std::unique_ptr<Connection> conn)
            : pool_(pool), conn_(std::move(conn)) {}
        ~Lease() {
            if (conn_)
                pool_->giveBack(std::move(conn_));
        }
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;

        Connection& operator*() const { return *conn_; }
        Connection* operator->() const { return conn_.get(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<Connection> conn_;
    };

    Result<Lease> acquire();

private:
    void giveBack(std::unique_ptr<Connection> conn);

    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// curl_global_init, once per process.
void ensureCurlInitialised();

} // namespace reelvane::httputil
