/*
 * Fetches a finished task's video, and its thumbnail if there is one, into the configured folders
 * and records the outcome in the task's row. ProcessTask filters out jobs with nothing to do,
 * claims the task id, and lets downloadVideo run the fetch loop on a partial file that is moved
 * into place once complete. Interrupted transfers come back as new delayed jobs, with their counts
 * kept in attempts_ between jobs. The attempt counts and the set of active ids are shared by
 * concurrent jobs and guarded by activeMutex_.
 */
#include "queue/handlers/download_handler.h"

#include "config/config_store.h"
#include "config/paths.h"
#include "eventbus/channel_bus.h"
#include "library/media_record.h"
#include "model/status.h"
#include "provider/registry.h"
#include "queue/handlers/file_move.h"
#include "queue/handlers/file_naming.h"
#include "queue/handlers/leftover_parts.h"
#include "queue/handlers/task_update_message.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"
#include "support/scope_guard.h"

#include <fmt/format.h>

#include <condition_variable>

namespace reelvane::queue::handlers {

namespace fs = std::filesystem;

namespace {

// A partial file is named by task id plus this suffix. cleanStalePartials gets the id back by
// cutting at the first dot, so the suffix must start with one and ids must not contain any.
constexpr std::string_view kPartialSuffix = ".video";

// A failure here shows up as a failed file creation right after.
void makeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
}

// Returns false when a stop was requested. The predicate is constantly false, so a spurious
// wake-up goes on waiting and just the timeout or the stop token ends the pause.
bool pauseFor(std::stop_token token, std::chrono::milliseconds delay) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, token, delay, [] { return false; });
    return !token.stop_requested();
}

// "10 秒", "1 分钟", "5 分钟": how the retry pause reads in the task's error text.
std::string pauseText(std::chrono::milliseconds delay) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    // Minutes are used for whole minutes alone: 300 s reads "5 分钟" but 90 s reads "90 秒".
    // Fractions of a second are cut off, so 1500 ms reads "1 秒", and 500 ms falls through to
    // milliseconds.
    if (secs >= 60 && secs % 60 == 0)
        return fmt::format("{} 分钟", secs / 60);
    if (secs >= 1)
        return fmt::format("{} 秒", secs);
    return fmt::format("{} 毫秒", delay.count());
}

// Nothing a download does next depends on its bookkeeping write, so a failed one is logged and
// the job carries on.
void updateTask(repository::TaskRepository& repo, const std::string& id,
                const repository::TaskColumns& columns) {
    if (auto st = repo.Update(id, columns); !st)
        log::error("更新任务失败", {{"taskId", id}, {"error", st.error()}});
}

// A failure without an HTTP answer, such as the failed move in downloadVideo, carries status 0 and
// does not count as expired.
bool linkExpired(long status) {
    return status == 403 || status == 404;
}

// In the same unit as MaxDownloadMB, which fills this field for videos.
constexpr httputil::DownloadLimit kThumbnailLimit{20};

// Zero or a negative setting means the default limit, not an unlimited download.
httputil::DownloadLimit videoLimit(const config::Config& cfg) {
    return {cfg.MaxDownloadMB > 0 ? cfg.MaxDownloadMB : config::kDefaultMaxDownloadMB};
}

} // namespace

// partialDir_ and client_ are built from options_, since the parameter has been moved from by
// then; options_ must therefore be declared before both. The client's own retries are off because
// downloadVideo counts and spaces them through retryDelays.
DownloadHandler::DownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                                 std::shared_ptr<eventbus::ChannelBus> eventBus,
                                 std::shared_ptr<config::ConfigStore> cfg,
                                 std::shared_ptr<provider::Registry> registry,
                                 DownloadOptions options, std::shared_ptr<MemoryQueue> memQueue)
    : taskRepo_(std::move(taskRepo)), eventBus_(std::move(eventBus)), cfg_(std::move(cfg)),
      registry_(std::move(registry)), options_(std::move(options)), memQueue_(std::move(memQueue)),
      partialDir_(options_.partialDir.empty() ? fs::path(config::GetExeDir()) / "partial"
                                              : options_.partialDir),
      client_({httputil::WithTimeout(options_.transferLimit), httputil::WithMaxRetries(0),
               httputil::WithStallTimeout(options_.stallTimeout)}) {}

// A payload that cannot be decoded is returned as an error. The other endings, a failed download
// included, return success to the queue: the result lives in the task's row, and retries are
// arranged by downloadVideo.
Status DownloadHandler::ProcessTask(std::stop_token token, std::string_view payloadBytes) {
    auto payload = TRY(decodeDownloadPayload(payloadBytes));
    const std::string& id = payload.TaskID;
    std::call_once(cleaned_, [this] { cleanStalePartials(); });

    auto task = taskRepo_->GetByID(id);
    if (!task) {
        log::warn("任务不存在", {{"taskId", id}, {"error", task.error()}});
        // No retry follows from here, so a count left by an earlier job would stay in the map for
        // good. The exits below do the same.
        forgetAttempts(id);
        return {};
    }
    if (!task->VideoURL || task->VideoURL->empty()) {
        log::warn("没有视频 URL", {{"taskId", id}});
        updateTask(*taskRepo_, id, {{"download_status", model::DownloadStatus::Skipped}});
        forgetAttempts(id);
        return {};
    }
    if (task->DownloadStatus == model::DownloadStatus::Completed) {
        log::debug("已经下载过", {{"taskId", id}});
        forgetAttempts(id);
        return {};
    }
    if (task->Status == model::TaskStatus::Cancelled) {
        log::debug("任务已结束", {{"taskId", id}});
        forgetAttempts(id);
        return {};
    }
    // Two jobs on one partial file would mix their bytes; the one already running finishes it.
    if (!claim(id)) {
        // The attempt count is left alone here, since it belongs to the download that holds the
        // claim.
        log::debug("下载进行中", {{"taskId", id}});
        return {};
    }
    // Set up after the claim succeeded; placed earlier, a refused job would release the claim of
    // the running one.
    const ScopeGuard releaseOnExit([&] { release(id); });

    updateTask(*taskRepo_, id, {{"download_status", model::DownloadStatus::Downloading}});

    const auto cfg = cfg_->snapshot();
    makeFolder(cfg->VideoDir);
    makeFolder(cfg->ThumbDir);

    // Video and thumbnail share this base name, so the two files can be matched.
    const std::string baseName = generateFileName(*task);
    const fs::path videoPath =
        fs::path(cfg->VideoDir) /
        (baseName + getExtension(*task->VideoURL, {".mp4", ".mov", ".webm"}, ".mp4"));
    removeLeftoverParts(videoPath);
    switch (downloadVideo(token, *task, videoPath, videoLimit(*cfg))) {
    case Outcome::Stored:
        break;
    // Back to pending, so an interrupted download is not left marked as running. Failed and
    // Retrying need no write here: downloadVideo has recorded the failure or the retry text, and a
    // retrying task stays marked as downloading.
    case Outcome::Stopped:
        log::warn("下载已中断", {{"taskId", id}});
        updateTask(*taskRepo_, id, {{"download_status", model::DownloadStatus::Pending}});
        return {};
    case Outcome::Failed:
    case Outcome::Retrying:
        return {};
    }

    // Stays empty if there is no thumbnail or its download fails. Either way the video still
    // counts as completed, and local_thumb_path is not written.
    std::optional<fs::path> thumbPath;
    if (task->ThumbnailURL && !task->ThumbnailURL->empty()) {
        const fs::path path =
            fs::path(cfg->ThumbDir) /
            (baseName + getExtension(*task->ThumbnailURL, {".jpg", ".png", ".webp"}, ".jpg"));
        removeLeftoverParts(path);
        if (auto st = downloadFile(token, *task->ThumbnailURL, path); st)
            thumbPath = path;
        else
            log::warn("下载缩略图失败", {{"taskId", id}, {"error", st.error()}});
    }

    // An interruption survived on the way is history now; the task's log has it.
    repository::TaskColumns columns{{"download_status", model::DownloadStatus::Completed},
                                    {"local_video_path", videoPath.string()},
                                    {"downloaded_at", nowLocal()},
                                    {"error_message", nullptr}};
    if (thumbPath)
        columns.emplace("local_thumb_path", thumbPath->string());
    updateTask(*taskRepo_, id, columns);

    log::info("下载完成", {{"taskId", id}, {"videoPath", videoPath.string()}});
    // Read again, because `task` was loaded before the download and lacks the columns just
    // written. If this read fails, no update is published.
    if (auto fresh = taskRepo_->GetByID(id))
        publishTaskUpdate(eventBus_.get(), *fresh);
    cleanStalePartials();
    return {};
}

// Each pass fetches, then either stores the file or works through the failure in order: stop,
// expired address, scheduled or waited retry, final failure. `task` keeps its old address
// throughout; a refreshed one lives in `url`.
DownloadHandler::Outcome DownloadHandler::downloadVideo(std::stop_token token, model::Task& task,
                                                        const fs::path& videoPath,
                                                        const httputil::DownloadLimit& limit) {
    const std::string& id = task.ID;
    makeFolder(partialDir_);
    // The name depends on the task id and not on the address, so a later job or a refreshed link
    // finds the same partial file.
    const fs::path partial = partialDir_ / (id + std::string(kPartialSuffix));
    std::string url = *task.VideoURL;
    // Counts carry over from the job that scheduled this one, so the retry limit holds for the
    // download as a whole and not per job.
    Attempts attempts = attemptsOf(id);
    // Whatever ends this job but a scheduled retry ends the download's count too.
    ScopeGuard forget([&] { forgetAttempts(id); });

    while (true) {
        auto fetched = httputil::fetchPartial(client_, token, url, partial, limit);
        if (fetched) {
            // Before the move, so the file never shows up without its record.
            if (auto st = library::embedMediaRecord(partial, task); !st)
                log::warn("写入文件元数据失败", {{"taskId", id},
                                                 {"path", videoPath.string()},
                                                 {"error", st.error()}});
            if (auto st = moveIntoPlace(partial, videoPath); !st) {
                // A failed move is turned into a lasting failure with status 0. It thus passes by
                // the address refresh and the retries, and ends as Failed with the partial file
                // removed.
                fetched = std::unexpected(httputil::FetchFailure{st.error(), false, 0});
            } else {
                httputil::removePartial(partial);
                if (auto st = library::writeSidecar(videoPath, task); !st)
                    log::warn("写入参数文件失败", {{"taskId", id}, {"error", st.error()}});
                return Outcome::Stored;
            }
        }
        // Reading the error is valid at this point: a stored video has returned above, and a
        // failed move has replaced the value by a failure.
        const httputil::FetchFailure& failure = fetched.error();
        // Checked first, so a shutdown neither uses up a retry nor marks the task as failed.
        if (failure.error.kind == Error::Kind::Cancelled || token.stop_requested())
            return Outcome::Stopped;

        if (linkExpired(failure.status) && !attempts.refreshed) {
            // Set before asking, so a lookup that brings nothing also uses up the one refresh. A
            // new address is tried at once, without a pause and without counting as a retry.
            attempts.refreshed = true;
            if (auto fresh = freshVideoURL(token, task, url)) {
                log::info("视频地址已更新", {{"taskId", id}});
                url = *fresh;
                continue;
            }
            // The lookup also comes back empty when it is interrupted, so the stop is checked
            // again before a retry is counted.
            if (token.stop_requested())
                return Outcome::Stopped;
        }

        if (failure.transient && attempts.retries < options_.retryDelays.size()) {
            // With delays of 10 s, 1 min and 5 min, the first failure waits 10 s and sets retries
            // to 1, the third waits 5 min, and the fourth finds no delay left and goes on to the
            // final failure.
            const auto delay = options_.retryDelays[attempts.retries++];
            log::warn("下载中断，稍后重试",
                      {{"taskId", id}, {"error", failure.error}, {"count", int(attempts.retries)}});
            updateTask(*taskRepo_, id,
                       {{"error_message",
                         fmt::format("下载中断: {} ({} 后第 {} 次重试)", failure.error.text,
                                     pauseText(delay), attempts.retries)}});
            // Stored before the retry is queued, as the next job starts from this count.
            keepAttempts(id, attempts);
            if (scheduleRetry(id, delay)) {
                // Keeps the count alive for the queued job; otherwise the guard would erase it on
                // return and the retries would start over.
                forget.dismiss();
                return Outcome::Retrying;
            }
            // Without a queue to come back through, the pause is taken here.
            if (!pauseFor(token, delay))
                return Outcome::Stopped;
            // The next pass uses the local `attempts`, and the claim on the task is held through
            // the pause.
            continue;
        }

        // What cannot be continued later is not worth keeping.
        if (!failure.transient)
            httputil::removePartial(partial);
        // A transient failure whose retries are used up also ends here, but its partial file stays
        // on disk.
        log::error("下载视频失败", {{"taskId", id}, {"error", failure.error}});
        updateTask(*taskRepo_, id,
                   {{"download_status", model::DownloadStatus::Failed},
                    {"error_message", fmt::format("下载失败: {}", failure.error.text)}});
        return Outcome::Failed;
    }
}

// Polls the provider again for a new link to the same job. Gives nothing if the task lacks a
// provider or an external id, the job is not reported as completed, or the address equals
// `current`, which has just failed.
std::optional<std::string> DownloadHandler::freshVideoURL(std::stop_token token,
                                                          const model::Task& task,
                                                          const std::string& current) {
    if (!registry_ || !task.ExternalTaskID || task.ExternalTaskID->empty() || !task.Provider)
        return std::nullopt;
    const auto prov = registry_->Get(task.Provider->Name);
    if (!prov)
        return std::nullopt;
    const auto result = prov->Poll(token, *task.ExternalTaskID);
    if (!result || result->Status != provider::StatusCompleted || result->VideoURL.empty() ||
        result->VideoURL == current)
        return std::nullopt;
    repository::TaskColumns columns{{"video_url", result->VideoURL}};
    if (!result->ThumbnailURL.empty())
        columns.emplace("thumbnail_url", result->ThumbnailURL);
    // Saved in the row, because a queued retry loads the task afresh and would otherwise start
    // with the expired address.
    updateTask(*taskRepo_, task.ID, columns);
    return result->VideoURL;
}

// Removes partial files whose task no longer exists; "abc.video" belongs to task "abc". A folder
// that cannot be opened sets `ec`, and the loop does not run.
void DownloadHandler::cleanStalePartials() {
    std::error_code ec;
    for (fs::directory_iterator it(partialDir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string taskId = name.substr(0, name.find('.'));
        if (taskId.empty())
            continue;
        const auto task = taskRepo_->GetByID(taskId);
        // Any other lookup error keeps the file, so a database problem does not cost a download
        // its progress.
        if (!task && task.error().isNotFound()) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// Used for thumbnails: written straight to `path`, with no partial file and no retry.
Status DownloadHandler::downloadFile(std::stop_token token, const std::string& url,
                                     const fs::path& path) {
    TRY(client_.DownloadFile(token, url, {}, path, kThumbnailLimit));
    return {};
}

// False means that there is no queue, and the caller has to wait by itself.
bool DownloadHandler::scheduleRetry(const std::string& taskId, std::chrono::milliseconds delay) {
    if (!memQueue_)
        return false;
    // Refused only when a job of this download already waits: that one makes the retry.
    (void)memQueue_->EnqueueIn(TaskTypeDownload, encodePayload(DownloadPayload{taskId}), delay);
    return true;
}

// Hands out a copy, so downloadVideo can count without the lock; keepAttempts writes the result
// back.
DownloadHandler::Attempts DownloadHandler::attemptsOf(const std::string& taskId) {
    std::lock_guard lock(activeMutex_);
    const auto it = attempts_.find(taskId);
    return it == attempts_.end() ? Attempts{} : it->second;
}

void DownloadHandler::keepAttempts(const std::string& taskId, Attempts attempts) {
    std::lock_guard lock(activeMutex_);
    attempts_[taskId] = attempts;
}

void DownloadHandler::forgetAttempts(const std::string& taskId) {
    std::lock_guard lock(activeMutex_);
    attempts_.erase(taskId);
}

bool DownloadHandler::claim(const std::string& taskId) {
    std::lock_guard lock(activeMutex_);
    // Test and insertion are one step under the lock, so of two jobs arriving together exactly one
    // gets true.
    return active_.insert(taskId).second;
}

void DownloadHandler::release(const std::string& taskId) {
    std::lock_guard lock(activeMutex_);
    active_.erase(taskId);
}

std::shared_ptr<DownloadHandler>
NewDownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                   std::shared_ptr<eventbus::ChannelBus> eventBus,
                   std::shared_ptr<config::ConfigStore> cfg,
                   std::shared_ptr<provider::Registry> registry, DownloadOptions options,
                   std::shared_ptr<MemoryQueue> memQueue) {
    return std::make_shared<DownloadHandler>(std::move(taskRepo), std::move(eventBus),
                                             std::move(cfg), std::move(registry),
                                             std::move(options), std::move(memQueue));
}

} // namespace reelvane::queue::handlers
