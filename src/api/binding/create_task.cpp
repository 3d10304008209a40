/*
 * Decodes task submissions, single, in lists or as patches, and holds them to one set of rules.
 * Each path goes from parseJsonBody through decodeInto, which copies the JSON fields, to
 * validateCreateTask, which returns broken rules as text lines. A type error stops at the first
 * wrong value, while broken rules are gathered and reported together. The two list binders share
 * bindRequestList and differ in their limits and in how they treat an empty list.
 */
#include "api/binding/create_task.h"

#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"
#include "support/utf8.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::api::binding {

namespace json = boost::json;

namespace {

constexpr std::string_view kRecord = "CreateTaskRequest";
constexpr std::size_t kMaxPromptLength = 2000;
constexpr std::size_t kMaxBatchFailuresShown = 100;

std::string fieldError(std::string_view field, std::string_view tag) {
    return fmt::format("Key: '{}.{}' Error:Field validation for '{}' failed on the '{}' tag",
                       kRecord, field, field, tag);
}

std::string joinLines(const std::vector<std::string>& lines) {
    return fmt::format("{}", fmt::join(lines, "\n"));
}

// Read by holdsRequestFields. A key added to decodeInto must be added here too, or an object
// holding only that key would be reported as naming no request field.
constexpr std::string_view kRequestFields[] = {
    "provider",  "model",     "prompt",  "duration", "aspectRatio",   "imageUrls",
    "localImageUrls", "watermark", "thumbnail", "private", "style", "storyboard",
    "actorVideoUrl", "actorVideoTimestamp", "imageSize"};

// Every key the object names, laid over `req`; kRequestFields lists the same keys.
Status decodeInto(const json::value& v, std::string_view where, service::CreateTaskRequest& req) {
    if (!v.is_object())
        return fail(wrongType(where, "object", v));

    // The reader needs no check between calls: after the first wrong value the remaining reads do
    // nothing, and status() reports that value. Fields read before it have already been written to
    // `req`.
    ObjectReader r(v.get_object(), std::string(where));
    r.text("provider", req.Provider);
    r.text("model", req.Model);
    r.text("prompt", req.Prompt);
    r.integer("duration", req.Duration);
    r.text("aspectRatio", req.AspectRatio);
    r.textList("imageUrls", req.ImageURLs);
    r.textList("localImageUrls", req.LocalImageURLs);
    r.flag("watermark", req.Watermark);
    r.flag("thumbnail", req.Thumbnail);
    r.flag("private", req.Private);
    r.text("style", req.Style);
    r.flag("storyboard", req.Storyboard);
    r.text("actorVideoUrl", req.ActorVideoURL);
    r.text("actorVideoTimestamp", req.ActorVideoTimestamp);
    r.text("imageSize", req.ImageSize);
    return r.status();
}

// A null value decodes to the empty request, which then fails its rules.
Result<service::CreateTaskRequest> decodeRequest(const json::value& v, std::string_view where) {
    service::CreateTaskRequest req;
    if (v.is_null())
        return req;
    TRY(decodeInto(v, where, req));
    return req;
}

// Each element a value of a few fields and their lists: this leaves room for long image lists
// while still bounding what the largest queue body can build.
constexpr std::size_t kMaxValuesPerQueuedTask = 40;

// A JSON list of at most `maxItems` requests, each checked by its rules; `tooMany` is the refusal
// of a longer one.
Result<std::vector<service::CreateTaskRequest>> bindRequestList(std::string_view body,
                                                                std::size_t maxItems,
                                                                std::string_view tooMany,
                                                                std::size_t maxValues) {
    // Counted before any element is built, so an oversized batch costs no memory.
    const json::value doc = TRY(parseJsonBody(
        body,
        [&](const JsonShape& shape) -> Status {
            // A body that is not an array has topItems 0, passes here and is refused by the type
            // check after parsing.
            if (shape.topItems > maxItems)
                return fail(std::string(tooMany));
            return {};
        },
        maxValues));
    std::vector<service::CreateTaskRequest> reqs;
    // A null body counts as an empty list, which bindCreateTaskBatch returns as a success and
    // bindQueueBatch refuses.
    if (doc.is_null())
        return reqs;
    if (!doc.is_array())
        return fail(wrongType(fmt::format("[]{}", kRecord), "array", doc));

    const auto& items = doc.get_array();
    reqs.reserve(items.size());
    // Every element is decoded before any rule is checked, so a type error in the last element
    // hides the broken rules of the earlier ones. The index in the name is the element's real
    // position, as in CreateTaskRequest[3].prompt.
    for (std::size_t i = 0; i < items.size(); ++i)
        reqs.push_back(TRY(decodeRequest(items[i], fmt::format("{}[{}]", kRecord, i))));

    std::vector<std::string> failures;
    std::size_t failing = 0;
    for (const auto& req : reqs) {
        auto lines = validateCreateTask(req);
        if (lines.empty())
            continue;
        // The label is a running number of failures, not a position: if elements 2 and 5 fail,
        // they are shown as [0] and [1].
        if (failing < kMaxBatchFailuresShown)
            failures.push_back(fmt::format("[{}]: {}", failing, joinLines(lines)));
        // Counting goes on past the shown limit so that the closing line can give the rest: with
        // 130 failing elements, 100 are shown and the line says 30.
        ++failing;
    }
    if (failing > kMaxBatchFailuresShown)
        failures.push_back(fmt::format("…另有 {} 个错误", failing - kMaxBatchFailuresShown));
    if (!failures.empty())
        return fail(joinLines(failures));
    return reqs;
}

} // namespace

// A prompt breaks at most one rule: "required" when empty, otherwise "max" beyond 2000 as
// utf8::length counts it. Text made only of spaces is not empty and passes.
std::vector<std::string> validateCreateTask(const service::CreateTaskRequest& req) {
    std::vector<std::string> lines;
    if (req.Provider.empty())
        lines.push_back(fieldError("Provider", "required"));
    if (req.Model.empty())
        lines.push_back(fieldError("Model", "required"));
    if (req.Prompt.empty())
        lines.push_back(fieldError("Prompt", "required"));
    else if (utf8::length(req.Prompt) > kMaxPromptLength)
        lines.push_back(fieldError("Prompt", "max"));
    return lines;
}

Result<service::CreateTaskRequest> bindCreateTask(std::string_view body) {
    const json::value doc = TRY(parseJsonBody(body));
    auto req = decodeRequest(doc, kRecord);
    if (!req)
        return req;
    if (auto lines = validateCreateTask(*req); !lines.empty())
        return fail(joinLines(lines));
    return req;
}

Result<std::vector<service::CreateTaskRequest>> bindCreateTaskBatch(std::string_view body) {
    // The general limit on values applies here, so a full batch of 1000 has room for about 100
    // values per task.
    return bindRequestList(body, kMaxBatchSize, fmt::format("批量任务最多 {} 个", kMaxBatchSize),
                           kMaxJsonValues);
}

// Raises the value limit to 10,000 * 40 = 400,000, since a full queue could not fit under the
// default 100,000. The objects count as well: a task with three plain fields uses four values.
Result<std::vector<service::CreateTaskRequest>> bindQueueBatch(std::string_view body) {
    auto reqs =
        bindRequestList(body, kMaxQueueSize, fmt::format("队列任务最多 {} 个", kMaxQueueSize),
                        kMaxQueueSize * kMaxValuesPerQueuedTask);
    // Testing `reqs` first lets a decoding error through with its own message.
    if (reqs && reqs->empty())
        return fail("任务列表不能为空");
    return reqs;
}

// An empty string, false or 0 counts as named; only null and absence do not.
bool holdsRequestFields(const json::object& object) {
    for (const auto key : kRequestFields)
        if (const auto* v = object.if_contains(key); v && !v->is_null())
            return true;
    return false;
}

// The rules see the merged request, so {"duration":5} passes over a request that already has a
// provider, model and valid prompt. A null body is refused here, because decodeInto is called
// without the null case of decodeRequest.
Status bindCreateTaskPatch(std::string_view body, service::CreateTaskRequest& req) {
    const json::value doc = TRY(parseJsonBody(body));
    TRY(decodeInto(doc, kRecord, req));
    if (auto lines = validateCreateTask(req); !lines.empty())
        return fail(joinLines(lines));
    return {};
}

} // namespace reelvane::api::binding
