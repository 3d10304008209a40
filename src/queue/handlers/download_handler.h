#pragma once

#include "httputil/client.h"
#include "httputil/partial_download.h"
#include "queue/handlers/handler_parts.h"
#include "support/error.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace reelvane::queue::handlers {

struct DownloadOptions {
    // One exchange with the media host, from connecting to the last byte.
    std::chrono::milliseconds transferLimit = std::chrono::seconds(300);
    // No byte for this long counts as a broken connection.
    std::chrono::seconds stallTimeout = std::chrono::seconds(30);
    // Pauses before the video is tried again after a transient failure, one per retry.
    std::vector<std::chrono::milliseconds> retryDelays = {
        std::chrono::seconds(10), std::chrono::seconds(60), std::chrono::minutes(5)};
    // Where unfinished videos are kept, outside the served folders. Empty: "partial" in the
    // program folder.
    std::filesystem::path partialDir;
};

// Handles "task:download": copies a finished task's video (and thumbnail, when there is one) into
// the configured folders and records where they went.
//
// The video grows in a partial file outside `video_dir` and is moved into place only once its
// size equals the announced length. A video beyond `max_download_mb` (a thumbnail beyond 20 MB)
// is refused as soon as its length says so or its bytes pass it, and its partial file removed. A
// transient failure (broken or stalled connection, 5xx, 429, full disk, wrong size) is tried again
// after each of the retry delays, continuing the partial file where the server allows ranges. A 403
// or 404 asks the task's provider once for a fresh address, since media links expire. The retry is
// a new "task:download" job put in the queue's delayed pool, so no worker sits out the pause; a
// download asked for by hand brings it forward.
//
// Transfers and pauses watch the queue's token, so stopping the program never waits for a slow
// media host. A video cut off that way keeps its partial file and puts the download back to
// "pending", so the next start continues it.
class DownloadHandler {
public:
    DownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                    std::shared_ptr<eventbus::ChannelBus> eventBus,
                    std::shared_ptr<config::ConfigStore> cfg,
                    std::shared_ptr<provider::Registry> registry, DownloadOptions options = {},
                    std::shared_ptr<MemoryQueue> memQueue = nullptr);

    // Fails only when the payload cannot be decoded; every other outcome is logged here.
    Status ProcessTask(std::stop_token token, std::string_view payload);

    // Removes partial files of tasks that no longer exist.
    void cleanStalePartials();

    const std::filesystem::path& partialDir() const { return partialDir_; }

private:
    enum class Outcome { Stored, Failed, Stopped, Retrying };
    // What one download has been through so far, carried from one of its jobs to the next.
    struct Attempts {
        std::size_t retries = 0;
        bool refreshed = false;
    };
    Outcome downloadVideo(std::stop_token token, model::Task& task,
                          const std::filesystem::path& videoPath,
                          const httputil::DownloadLimit& limit);
    // The video address a new poll of the task's provider gives, if it differs from `current`.
    std::optional<std::string> freshVideoURL(std::stop_token token, const model::Task& task,
                                             const std::string& current);
    // One GET into one file: status 200 only, no retry, at most the thumbnails' 20 MB.
    Status downloadFile(std::stop_token token, const std::string& url,
                        const std::filesystem::path& path);
    // Puts the next try of the download in the queue, due after `delay`; false without a queue.
    bool scheduleRetry(const std::string& taskId, std::chrono::milliseconds delay);
    // Claims the task for this job; false when another job is downloading it.
    bool claim(const std::string& taskId);
    void release(const std::string& taskId);
    Attempts attemptsOf(const std::string& taskId);
    void keepAttempts(const std::string& taskId, Attempts attempts);
    void forgetAttempts(const std::string& taskId);

    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<config::ConfigStore> cfg_;
    std::shared_ptr<provider::Registry> registry_;
    DownloadOptions options_;
    std::shared_ptr<MemoryQueue> memQueue_;
    std::filesystem::path partialDir_;
    httputil::Client client_;

    std::mutex activeMutex_;
    std::set<std::string, std::less<>> active_;
    std::unordered_map<std::string, Attempts> attempts_;
    std::once_flag cleaned_;
};

std::shared_ptr<DownloadHandler>
NewDownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                   std::shared_ptr<eventbus::ChannelBus> eventBus,
                   std::shared_ptr<config::ConfigStore> cfg,
                   std::shared_ptr<provider::Registry> registry = nullptr,
                   DownloadOptions options = {}, std::shared_ptr<MemoryQueue> memQueue = nullptr);

} // namespace reelvane::queue::handlers
