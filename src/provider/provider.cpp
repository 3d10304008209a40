/*
 * Turns provider records into JSON objects, with one overload of `toJson` for each record type.
 * Small helpers decide whether an optional key appears at all, so a reader must take a missing key
 * as empty, false or absent. Boost.JSON objects keep insertion order, so moving an assignment
 * changes the serialized text.
 */
#include "provider/provider.h"

#include <boost/json/array.hpp>

namespace reelvane::provider {

namespace {

void putText(boost::json::object& o, std::string_view key, const std::string& value) {
    if (!value.empty())
        o[key] = value;
}

void putFlag(boost::json::object& o, std::string_view key, bool value) {
    if (value)
        o[key] = true;
}

// Only a disengaged optional drops the key. One that holds a JSON null still writes `key: null`.
void putRaw(boost::json::object& o, std::string_view key,
            const std::optional<boost::json::value>& value) {
    if (value)
        o[key] = *value;
}

boost::json::array textList(const std::vector<std::string>& items) {
    boost::json::array list;
    list.reserve(items.size());
    for (const auto& item : items)
        list.emplace_back(item);
    return list;
}

} // namespace

boost::json::object toJson(const SubmitParams& p) {
    boost::json::object o;
    o["prompt"] = p.Prompt;
    o["model"] = p.Model;
    o["duration"] = p.Duration;
    o["aspectRatio"] = p.AspectRatio;
    if (!p.ImageURLs.empty())
        o["imageUrls"] = textList(p.ImageURLs);
    // These three flags are written even when false, unlike `storyboard` below, which appears only
    // when true.
    o["watermark"] = p.Watermark;
    o["thumbnail"] = p.Thumbnail;
    o["private"] = p.Private;
    putText(o, "style", p.Style);
    putFlag(o, "storyboard", p.Storyboard);
    putText(o, "actorVideoUrl", p.ActorVideoURL);
    putText(o, "actorVideoTimestamp", p.ActorVideoTimestamp);
    putText(o, "imageSize", p.ImageSize);
    return o;
}

// A refusal with only `Error` set to "busy" becomes {"success":false,"error":"busy"}: `success` is
// unconditional, and the empty texts and the false `isCompleted` vanish.
boost::json::object toJson(const SubmitResult& r) {
    boost::json::object o;
    o["success"] = r.Success;
    putText(o, "externalTaskId", r.ExternalTaskID);
    putText(o, "error", r.Error);
    putRaw(o, "rawResponse", r.RawResponse);
    putText(o, "mediaUrl", r.MediaURL);
    putText(o, "localMediaPath", r.LocalMediaPath);
    putText(o, "mimeType", r.MimeType);
    putFlag(o, "isCompleted", r.IsCompleted);
    return o;
}

boost::json::object toJson(const PollResult& r) {
    boost::json::object o;
    o["status"] = r.Status;
    // Zero is written too, so a job that has not advanced still shows a number.
    o["progress"] = r.Progress;
    putText(o, "videoUrl", r.VideoURL);
    putText(o, "thumbnailUrl", r.ThumbnailURL);
    putText(o, "expiresAt", r.ExpiresAt);
    putText(o, "error", r.Error);
    putRaw(o, "rawResponse", r.RawResponse);
    return o;
}

boost::json::object toJson(const ValidationResult& r) {
    boost::json::object o;
    o["valid"] = r.Valid;
    if (!r.Errors.empty())
        o["errors"] = textList(r.Errors);
    return o;
}

boost::json::object toJson(const ProviderInfo& info) {
    boost::json::object o;
    o["name"] = info.Name;
    o["displayName"] = info.DisplayName;
    o["type"] = info.Type;
    return o;
}

} // namespace reelvane::provider
