/*
 * Turns a task into the JSON text of an update and puts it on the bus. Both publish functions go
 * through encodeTaskUpdate; one sends the task its caller holds, the other reads the stored row
 * first.
 */
#include "queue/handlers/task_update_message.h"

#include "eventbus/channel_bus.h"
#include "repository/task_repository.h"

#include <boost/json.hpp>

namespace reelvane::queue::handlers {

namespace {

// Absent and empty texts are treated alike, so a receiver cannot tell them apart.
void putIfSet(boost::json::object& data, const char* key, const std::optional<std::string>& text) {
    if (text && !text->empty())
        data.emplace(key, *text);
}

} // namespace

std::string encodeTaskUpdate(const model::Task& task) {
    boost::json::object data;
    data.emplace("id", task.ID);
    data.emplace("status", task.Status);
    data.emplace("progress", task.Progress);
    putIfSet(data, "videoUrl", task.VideoURL);
    putIfSet(data, "thumbnailUrl", task.ThumbnailURL);
    data.emplace("downloadStatus", task.DownloadStatus);
    putIfSet(data, "localVideoPath", task.LocalVideoPath);
    putIfSet(data, "errorMessage", task.ErrorMessage);
    data.emplace("starred", task.Starred);
    // A task without tags still gets the key, with an empty array.
    boost::json::array tags;
    for (const auto& tag : task.Tags)
        tags.emplace_back(tag);
    data.emplace("tags", std::move(tags));
    data.emplace("updatedAt", toRfc3339(task.UpdatedAt));

    boost::json::object message;
    message.emplace("type", "task_update");
    message.emplace("data", std::move(data));
    return boost::json::serialize(message);
}

void publishTaskUpdate(eventbus::ChannelBus* bus, const model::Task& task) {
    if (bus)
        bus->Publish(encodeTaskUpdate(task));
}

void publishStoredTask(eventbus::ChannelBus* bus, repository::TaskRepository& repo,
                       std::string_view taskId) {
    // Checked first, so that without a bus the repository is not read.
    if (!bus)
        return;
    // A failed read is dropped silently; callers get no sign of it.
    if (auto task = repo.GetByID(taskId))
        bus->Publish(encodeTaskUpdate(*task));
}

} // namespace reelvane::queue::handlers
