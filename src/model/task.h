#pragma once

#include "model/provider.h"
#include "model/status.h"
#include "model/string_array.h"
#include "model/task_log.h"
#include "support/error.h"
#include "support/time_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::model {

// One generation job (table "tasks").
struct Task {
    std::string ID;
    std::optional<std::string> ExternalTaskID;
    std::string APIKey;
    std::string ProviderID;
    std::string ModelID;
    // Filled only when asked for.
    std::optional<model::Provider> Provider;
    std::optional<model::Model> Model;
    std::string Prompt;
    int64_t Duration = 0;
    std::string AspectRatio;
    StringArray ImageURLs = std::vector<std::string>{};
    StringArray LocalImageURLs = std::vector<std::string>{};
    bool Watermark = false;
    bool Thumbnail = true;
    bool Private = true;
    std::optional<std::string> Style;
    std::string Status;
    int64_t Progress = 0;
    int64_t PollCount = 0;
    std::optional<Timestamp> LastPollAt;
    std::optional<std::string> VideoURL;
    std::optional<std::string> ThumbnailURL;
    std::optional<Timestamp> ExpiresAt;
    std::string DownloadStatus;
    std::optional<std::string> LocalVideoPath;
    std::optional<std::string> LocalThumbPath;
    std::optional<Timestamp> DownloadedAt;
    std::optional<std::string> ErrorMessage;
    std::optional<std::string> ErrorCode;
    Timestamp CreatedAt;
    Timestamp UpdatedAt;
    std::optional<Timestamp> CompletedAt;
    // Which hand-over to the gateway the task is in; each retry starts the next one.
    int64_t SubmitAttempt = 0;
    // The picture size an image task was asked for ("1K", "2K", "4K"); none for videos.
    std::optional<std::string> ImageSize;
    // Options passed to the provider only, kept so that a queued task is sent as it was asked.
    bool Storyboard = false;
    std::optional<std::string> ActorVideoURL;
    std::optional<std::string> ActorVideoTimestamp;
    // The task's place in the queue while it is "queued" (smaller goes first); none otherwise.
    std::optional<int64_t> QueueOrder;
    // When the task was handed to its gateway; none for one sent before this was kept.
    std::optional<Timestamp> SentAt;
    // 1 for the next task the queue sends; filled only where asked, for queued tasks.
    std::optional<int64_t> QueuePosition;
    // The user's own marks; no part of the generation reads them.
    bool Starred = false;
    std::vector<std::string> Tags;
    // What the task was expected to cost when it was made, in millionths of CostUnit; none when
    // its model had no price.
    std::optional<int64_t> CostMicros;
    std::optional<std::string> CostUnit;
    // Never filled by the program.
    std::vector<TaskLog> Logs;

    static std::string_view TableName() { return "tasks"; }
    // Written with its namespace because the member named Status hides the type inside this
    // struct.
    reelvane::Status BeforeCreate();
};

} // namespace reelvane::model
