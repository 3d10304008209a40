#include "database/task_rows.h"

#include "database/column_codec.h"
#include "database/column_list.h"
#include "database/row_reader.h"

#include <fmt/format.h>

namespace reelvane::database {

namespace {

constexpr std::string_view taskNames[] = {"id",
                                          "external_task_id",
                                          "api_key",
                                          "provider_id",
                                          "model_id",
                                          "prompt",
                                          "duration",
                                          "aspect_ratio",
                                          "image_urls",
                                          "local_image_urls",
                                          "watermark",
                                          "thumbnail",
                                          "private",
                                          "style",
                                          "status",
                                          "progress",
                                          "poll_count",
                                          "last_poll_at",
                                          "video_url",
                                          "thumbnail_url",
                                          "expires_at",
                                          "download_status",
                                          "local_video_path",
                                          "local_thumb_path",
                                          "downloaded_at",
                                          "error_message",
                                          "error_code",
                                          "created_at",
                                          "updated_at",
                                          "completed_at",
                                          "submit_attempt",
                                          "image_size",
                                          "storyboard",
                                          "actor_video_url",
                                          "actor_video_timestamp",
                                          "queue_order",
                                          "sent_at",
                                          "starred",
                                          "tags",
                                          "cost_micros",
                                          "cost_unit"};
static_assert(std::size(taskNames) == taskColumnCount);

Value optText(const std::optional<std::string>& v) {
    return v ? Value(*v) : Value();
}
Value optTime(const std::optional<Timestamp>& v) {
    return v ? Value(*v) : Value();
}
Value optInt(const std::optional<int64_t>& v) {
    return v ? Value(*v) : Value();
}
bool isZero(const Timestamp& t) {
    return t.at == decltype(t.at){};
}

} // namespace

std::string taskColumnList(std::string_view alias) {
    return columnList(alias, taskNames);
}

Status insertTask(Connection& conn, model::Task& t) {
    TRY(t.BeforeCreate());
    const Timestamp now = nowUtc();
    if (isZero(t.CreatedAt))
        t.CreatedAt = now;
    if (isZero(t.UpdatedAt))
        t.UpdatedAt = now;
    if (t.Duration == 0)
        t.Duration = 10;
    if (t.AspectRatio.empty())
        t.AspectRatio = "16:9";
    if (t.Status.empty())
        t.Status = model::TaskStatus::Pending;
    if (t.DownloadStatus.empty())
        t.DownloadStatus = model::DownloadStatus::Pending;

    static const std::string sql = fmt::format("INSERT INTO tasks ({}) VALUES ({})",
                                               taskColumnList(""), placeholders(taskColumnCount));
    auto st = TRY(conn.prepare(sql));
    const Value values[] = {
        t.ID,
        optText(t.ExternalTaskID),
        t.APIKey,
        t.ProviderID,
        t.ModelID,
        t.Prompt,
        t.Duration,
        t.AspectRatio,
        encodeStringArray(t.ImageURLs),
        encodeStringArray(t.LocalImageURLs),
        t.Watermark,
        t.Thumbnail,
        t.Private,
        optText(t.Style),
        t.Status,
        t.Progress,
        t.PollCount,
        optTime(t.LastPollAt),
        optText(t.VideoURL),
        optText(t.ThumbnailURL),
        optTime(t.ExpiresAt),
        t.DownloadStatus,
        optText(t.LocalVideoPath),
        optText(t.LocalThumbPath),
        optTime(t.DownloadedAt),
        optText(t.ErrorMessage),
        optText(t.ErrorCode),
        t.CreatedAt,
        t.UpdatedAt,
        optTime(t.CompletedAt),
        t.SubmitAttempt,
        optText(t.ImageSize),
        t.Storyboard,
        optText(t.ActorVideoURL),
        optText(t.ActorVideoTimestamp),
        optInt(t.QueueOrder),
        optTime(t.SentAt),
        t.Starred,
        encodeStringArray(t.Tags),
        optInt(t.CostMicros),
        optText(t.CostUnit),
    };
    static_assert(std::size(values) == taskColumnCount);
    for (int i = 0; i < taskColumnCount; ++i)
        st.bind(i + 1, values[i]);
    return st.run();
}

Result<model::Task> readTask(const Statement& st, int first) {
    RowReader r(st, first);
    model::Task t;
    t.ID = r.text();
    t.ExternalTaskID = r.optText();
    t.APIKey = r.text();
    t.ProviderID = r.text();
    t.ModelID = r.text();
    t.Prompt = r.text();
    t.Duration = r.integer();
    t.AspectRatio = r.text();
    t.ImageURLs = r.decoded(decodeStringArray);
    t.LocalImageURLs = r.decoded(decodeStringArray);
    t.Watermark = r.boolean();
    t.Thumbnail = r.boolean();
    t.Private = r.boolean();
    t.Style = r.optText();
    t.Status = r.text();
    t.Progress = r.integer();
    t.PollCount = r.integer();
    t.LastPollAt = r.optTime();
    t.VideoURL = r.optText();
    t.ThumbnailURL = r.optText();
    t.ExpiresAt = r.optTime();
    t.DownloadStatus = r.text();
    t.LocalVideoPath = r.optText();
    t.LocalThumbPath = r.optText();
    t.DownloadedAt = r.optTime();
    t.ErrorMessage = r.optText();
    t.ErrorCode = r.optText();
    t.CreatedAt = r.time();
    t.UpdatedAt = r.time();
    t.CompletedAt = r.optTime();
    t.SubmitAttempt = r.integer();
    t.ImageSize = r.optText();
    t.Storyboard = r.boolean();
    t.ActorVideoURL = r.optText();
    t.ActorVideoTimestamp = r.optText();
    t.QueueOrder = r.optInteger();
    t.SentAt = r.optTime();
    t.Starred = r.boolean();
    t.Tags = r.decoded(decodeStringArray).value_or(std::vector<std::string>{});
    t.CostMicros = r.optInteger();
    t.CostUnit = r.optText();
    TRY(r.status());
    return t;
}

} // namespace reelvane::database
