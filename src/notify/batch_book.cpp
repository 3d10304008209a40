/*
 * Counts down the open tasks of each batch and hands out the totals when the last one ends. Two
 * maps work together: add() files the tasks under a new batch id in both, and reached() takes a
 * task out of both, so a repeated end status finds no owner and is not counted again.
 */
#include "notify/batch_book.h"

#include "notify/outcome_watch.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::notify {

std::string encodeBatchFinished(const BatchEnd& end) {
    boost::json::object data{{"batchId", end.batchId},
                             {"total", end.total},
                             {"completed", end.completed},
                             {"failed", end.failed},
                             {"cancelled", end.cancelled}};
    return boost::json::serialize(
        boost::json::object{{"type", kBatchFinishedType}, {"data", std::move(data)}});
}

std::string BatchBook::add(const std::vector<std::string>& taskIds) {
    std::string id = fmt::format("batch-{}", ++added_);
    Batch batch;
    batch.end.batchId = id;
    for (const auto& task : taskIds) {
        // A task listed twice is kept once: {a, a, b} gives a total of 2.
        if (batch.open.insert(task).second)
            batchOfTask_.insert_or_assign(task, id);
    }
    batch.end.total = static_cast<int>(batch.open.size());
    batches_.emplace(id, std::move(batch));
    return id;
}

std::optional<BatchEnd> BatchBook::reached(std::string_view taskId, std::string_view status) {
    // Picks the counter to raise; it stays null for a status that is no end state, which then
    // changes nothing.
    int BatchEnd::*count = nullptr;
    if (status == "completed")
        count = &BatchEnd::completed;
    else if (status == "failed")
        count = &BatchEnd::failed;
    else if (status == "cancelled")
        count = &BatchEnd::cancelled;
    if (!count)
        return std::nullopt;
    const auto owner = batchOfTask_.find(taskId);
    if (owner == batchOfTask_.end())
        return std::nullopt;
    // Must come before the erase below, which destroys the batch id that owner->second refers to.
    const auto batch = batches_.find(owner->second);
    batchOfTask_.erase(owner);
    if (batch == batches_.end())
        return std::nullopt;
    // Erasing by iterator needs the task to be present; add() guarantees it by filling both maps
    // together.
    batch->second.open.erase(batch->second.open.find(taskId));
    ++(batch->second.end.*count);
    if (!batch->second.open.empty())
        return std::nullopt;
    BatchEnd end = std::move(batch->second.end);
    batches_.erase(batch);
    return end;
}

} // namespace reelvane::notify
