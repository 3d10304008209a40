#pragma once

#include "support/logger.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace reelvane::testutil {

// Sends the process log to a file of its own for the lifetime of the object.
class LogCapture {
public:
    LogCapture() { EXPECT_TRUE(log::init((dir_ / "reelvane.log").string())); }
    ~LogCapture() { log::close(); }

    // Every line from " level=" on, without the time stamp.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(readFile(dir_ / "reelvane.log"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find(" level=") + 1));
        return out;
    }

    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines())
            n += l == line ? 1 : 0;
        return n;
    }

private:
    TempDir dir_;
};

// Polls `condition` until it holds or `timeout` has passed; returns its last value.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace reelvane::testutil
