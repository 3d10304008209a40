#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::notify {

// How one batch ended.
struct BatchEnd {
    std::string batchId;
    int total = 0;
    int completed = 0;
    int failed = 0;
    int cancelled = 0;
};

// {"type":"batch_finished","data":{"batchId","total","completed","failed","cancelled"}}
std::string encodeBatchFinished(const BatchEnd& end);

// Which tasks belong to which batch, until each has reached "completed", "failed" or
// "cancelled". Kept in memory only: batches unfinished at exit are forgotten. Not thread-safe.
class BatchBook {
public:
    // Starts following the tasks created by one batch request; returns the batch's id.
    std::string add(const std::vector<std::string>& taskIds);
    // The batch's end when this was the last of its tasks to reach an end state; a status that
    // is no end state, a task of no followed batch or one that already ended gives none.
    std::optional<BatchEnd> reached(std::string_view taskId, std::string_view status);

    std::size_t openBatches() const { return batches_.size(); }

private:
    struct Batch {
        std::set<std::string, std::less<>> open;
        BatchEnd end;
    };
    std::map<std::string, Batch, std::less<>> batches_;
    std::map<std::string, std::string, std::less<>> batchOfTask_;
    std::uint64_t added_ = 0;
};

} // namespace reelvane::notify
