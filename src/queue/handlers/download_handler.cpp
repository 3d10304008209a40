#include "queue/handlers/download_handler.h"

#include "config/config_store.h"
#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "queue/handlers/file_naming.h"
#include "queue/handlers/leftover_parts.h"
#include "queue/handlers/task_update_message.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

#include <fmt/format.h>

namespace reelvane::queue::handlers {

namespace fs = std::filesystem;

namespace {

// A failure here shows up as a failed file creation right after.
void makeFolder(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
}

} // namespace

DownloadHandler::DownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                                 std::shared_ptr<eventbus::ChannelBus> eventBus,
                                 std::shared_ptr<config::ConfigStore> cfg,
                                 std::chrono::milliseconds transferLimit)
    : taskRepo_(std::move(taskRepo)), eventBus_(std::move(eventBus)), cfg_(std::move(cfg)),
      client_({httputil::WithTimeout(transferLimit), httputil::WithMaxRetries(0)}) {}

Status DownloadHandler::ProcessTask(std::stop_token token, std::string_view payloadBytes) {
    auto payload = decodeDownloadPayload(payloadBytes);
    if (!payload)
        return fail(payload.error());
    const std::string& id = payload->TaskID;

    auto task = taskRepo_->GetByID(id);
    if (!task) {
        log::warn("任务不存在", {{"taskId", id}, {"error", task.error()}});
        return {};
    }
    if (!task->VideoURL || task->VideoURL->empty()) {
        log::warn("没有视频 URL", {{"taskId", id}});
        (void)taskRepo_->Update(id, {{"download_status", model::DownloadStatus::Skipped}});
        return {};
    }
    if (task->DownloadStatus == model::DownloadStatus::Completed) {
        log::debug("已经下载过", {{"taskId", id}});
        return {};
    }
    if (task->Status == model::TaskStatus::Cancelled) {
        log::debug("任务已结束", {{"taskId", id}});
        return {};
    }
    (void)taskRepo_->Update(id, {{"download_status", model::DownloadStatus::Downloading}});

    const auto cfg = cfg_->snapshot();
    makeFolder(cfg->VideoDir);
    makeFolder(cfg->ThumbDir);

    const std::string baseName = generateFileName(*task);
    const fs::path videoPath =
        fs::path(cfg->VideoDir) /
        (baseName + getExtension(*task->VideoURL, {".mp4", ".mov", ".webm"}, ".mp4"));
    removeLeftoverParts(videoPath);
    if (auto st = downloadFile(token, *task->VideoURL, videoPath); !st) {
        if (st.error().kind == Error::Kind::Cancelled) {
            log::warn("下载已中断", {{"taskId", id}});
            (void)taskRepo_->Update(id, {{"download_status", model::DownloadStatus::Pending}});
            return {};
        }
        log::error("下载视频失败", {{"taskId", id}, {"error", st.error()}});
        (void)taskRepo_->Update(id,
                                {{"download_status", model::DownloadStatus::Failed},
                                 {"error_message", fmt::format("下载失败: {}", st.error().text)}});
        return {};
    }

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

    repository::TaskColumns columns{{"download_status", model::DownloadStatus::Completed},
                                    {"local_video_path", videoPath.string()},
                                    {"downloaded_at", nowLocal()}};
    if (thumbPath)
        columns.emplace("local_thumb_path", thumbPath->string());
    if (auto st = taskRepo_->Update(id, columns); !st)
        log::error("更新任务失败", {{"taskId", id}, {"error", st.error()}});

    log::info("下载完成", {{"taskId", id}, {"videoPath", videoPath.string()}});
    if (auto fresh = taskRepo_->GetByID(id))
        publishTaskUpdate(*fresh);
    return {};
}

Status DownloadHandler::downloadFile(std::stop_token token, const std::string& url,
                                     const fs::path& path) {
    auto stored = client_.DownloadFile(token, url, {}, path);
    if (!stored)
        return fail(stored.error());
    return {};
}

void DownloadHandler::publishTaskUpdate(const model::Task& task) {
    if (eventBus_)
        eventBus_->Publish(encodeTaskUpdate(task));
}

std::shared_ptr<DownloadHandler>
NewDownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                   std::shared_ptr<eventbus::ChannelBus> eventBus,
                   std::shared_ptr<config::ConfigStore> cfg) {
    return std::make_shared<DownloadHandler>(std::move(taskRepo), std::move(eventBus),
                                             std::move(cfg));
}

} // namespace reelvane::queue::handlers
