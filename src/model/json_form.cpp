/*
 * Builds the JSON objects for providers, models, tasks and log entries, one toJson() overload per
 * record type. The overloads call each other for nested records, and the small put helpers decide
 * whether an optional key appears. Keys are emplaced in the order they should appear, so moving a
 * line changes the output order. Required fields are written even when they are empty, zero or
 * false.
 */
#include "model/json_form.h"

#include <boost/json.hpp>

namespace reelvane::model {

namespace json = boost::json;

namespace {

json::value timeValue(const Timestamp& t) {
    return json::string(toRfc3339(t));
}

// An empty text counts as absent here, so a reader cannot tell "" from no value; both leave the
// key out.
void putText(json::object& o, std::string_view key, const std::optional<std::string>& v) {
    if (v && !v->empty())
        o.emplace(key, *v);
}

void putTime(json::object& o, std::string_view key, const std::optional<Timestamp>& v) {
    if (v)
        o.emplace(key, timeValue(*v));
}

// A map that is present but has no entries is left out as well, so `{}` is never sent for it.
void putMap(json::object& o, std::string_view key, const JSONB& v) {
    if (v && !v->empty())
        o.emplace(key, *v);
}

// Absent lists are null; empty ones are [].
json::value listValue(const StringArray& list) {
    // Takes the optional list, so the caller's key is always written: no list gives null, an empty
    // list gives [], and {"a"} gives ["a"].
    if (!list)
        return nullptr;
    json::array arr;
    for (const auto& s : *list)
        arr.emplace_back(s);
    return arr;
}

} // namespace

// Nested models go through the Model overload, which in turn writes its own provider if that is
// filled. The records hold each other by value, so the recursion ends where a nested record is
// left unfilled.
json::object toJson(const Provider& p) {
    json::object o;
    o.emplace("id", p.ID);
    o.emplace("name", p.Name);
    o.emplace("displayName", p.DisplayName);
    o.emplace("description", p.Description);
    o.emplace("type", p.Type);
    o.emplace("enabled", p.Enabled);
    putMap(o, "config", p.Config);
    o.emplace("createdAt", timeValue(p.CreatedAt));
    o.emplace("updatedAt", timeValue(p.UpdatedAt));
    // An empty vector also means the models were not asked for, so the key is left out instead of
    // sending [].
    if (!p.Models.empty()) {
        json::array models;
        for (const auto& m : p.Models)
            models.emplace_back(toJson(m));
        o.emplace("models", std::move(models));
    }
    return o;
}

json::object toJson(const Model& m) {
    json::object o;
    o.emplace("id", m.ID);
    o.emplace("providerId", m.ProviderID);
    o.emplace("name", m.Name);
    o.emplace("displayName", m.DisplayName);
    o.emplace("description", m.Description);
    o.emplace("isDefault", m.IsDefault);
    putMap(o, "config", m.Config);
    o.emplace("createdAt", timeValue(m.CreatedAt));
    o.emplace("updatedAt", timeValue(m.UpdatedAt));
    if (m.Provider)
        o.emplace("provider", toJson(*m.Provider));
    return o;
}

// SubmitAttempt, QueueOrder and SentAt are not written, so they stay internal; the pages see the
// queue through queuePosition. A new Task field reaches the pages only once it is added here.
json::object toJson(const Task& t) {
    json::object o;
    o.emplace("id", t.ID);
    putText(o, "externalTaskId", t.ExternalTaskID);
    o.emplace("apiKey", t.APIKey);
    o.emplace("providerId", t.ProviderID);
    o.emplace("modelId", t.ModelID);
    if (t.Provider)
        o.emplace("provider", toJson(*t.Provider));
    if (t.Model)
        o.emplace("model", toJson(*t.Model));
    o.emplace("prompt", t.Prompt);
    o.emplace("duration", t.Duration);
    o.emplace("aspectRatio", t.AspectRatio);
    o.emplace("imageUrls", listValue(t.ImageURLs));
    o.emplace("localImageUrls", listValue(t.LocalImageURLs));
    o.emplace("watermark", t.Watermark);
    o.emplace("thumbnail", t.Thumbnail);
    o.emplace("private", t.Private);
    putText(o, "style", t.Style);
    o.emplace("status", t.Status);
    o.emplace("progress", t.Progress);
    o.emplace("pollCount", t.PollCount);
    putTime(o, "lastPollAt", t.LastPollAt);
    putText(o, "videoUrl", t.VideoURL);
    putText(o, "thumbnailUrl", t.ThumbnailURL);
    putTime(o, "expiresAt", t.ExpiresAt);
    o.emplace("downloadStatus", t.DownloadStatus);
    putText(o, "localVideoPath", t.LocalVideoPath);
    putText(o, "localThumbPath", t.LocalThumbPath);
    putTime(o, "downloadedAt", t.DownloadedAt);
    putText(o, "errorMessage", t.ErrorMessage);
    putText(o, "errorCode", t.ErrorCode);
    o.emplace("createdAt", timeValue(t.CreatedAt));
    o.emplace("updatedAt", timeValue(t.UpdatedAt));
    putTime(o, "completedAt", t.CompletedAt);
    putText(o, "imageSize", t.ImageSize);
    // Written only when true, unlike watermark, thumbnail and private; a missing key means false.
    if (t.Storyboard)
        o.emplace("storyboard", true);
    putText(o, "actorVideoUrl", t.ActorVideoURL);
    putText(o, "actorVideoTimestamp", t.ActorVideoTimestamp);
    if (t.QueuePosition)
        o.emplace("queuePosition", *t.QueuePosition);
    o.emplace("starred", t.Starred);
    // Tags is a plain vector and converts to a filled optional, so this is never null: a task
    // without tags gives [].
    o.emplace("tags", listValue(t.Tags));
    // Converts millionths to whole units, so 1250000 becomes 1.25. The test is for presence, not
    // value: a cost of 0 is still sent as 0, while a task without a price has no key.
    if (t.CostMicros)
        o.emplace("estimatedCost", double(*t.CostMicros) / 1e6);
    putText(o, "costUnit", t.CostUnit);
    if (!t.Logs.empty()) {
        json::array logs;
        for (const auto& l : t.Logs)
            logs.emplace_back(toJson(l));
        o.emplace("logs", std::move(logs));
    }
    return o;
}

json::object toJson(const TaskLog& l) {
    json::object o;
    o.emplace("id", l.ID);
    o.emplace("taskId", l.TaskID);
    o.emplace("level", l.Level);
    o.emplace("message", l.Message);
    putMap(o, "data", l.Data);
    o.emplace("createdAt", timeValue(l.CreatedAt));
    return o;
}

} // namespace reelvane::model
