#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace reelvane::mockgateway {

using Clock = std::chrono::steady_clock;

struct Job {
    std::string id;
    std::string model;
    std::string seconds; // Z channel: as submitted
    std::string size;    // Z channel: as submitted
    Clock::time_point submittedAt;
    std::int64_t createdAt = 0; // Unix seconds, as the Z channel reports it
    bool fails = false;         // decided at submission
    int polls = 0;
    int progress = 0;
    bool finished = false;
};

// When a job is done: both thresholds must be reached.
struct Finish {
    int afterPolls = 2;
    std::chrono::milliseconds afterTime{0};
};

// The jobs of one channel. Not synchronised: the gateway holds its lock around every use.
class JobBook {
public:
    Job& add(Job job);
    Job* find(const std::string& id);
    std::size_t size() const { return jobs_.size(); }

private:
    std::map<std::string, Job, std::less<>> jobs_;
};

// Counts one query of `job` at `now` and moves its progress on; a finished job stays finished.
void advance(Job& job, Clock::time_point now, const Finish& finish);

} // namespace reelvane::mockgateway
