/*
 * Sends jobs to the Z-channel gateway as multipart forms and decodes its flat JSON records into
 * submit and poll results. Both answers go through readJobRecord, which checks the member types
 * before readSubmitAnswer or readPollAnswer draws conclusions. Failed exchanges and undecodable
 * answers come back as ordinary results with an Error text, not as a failed Result. Submit and
 * Poll pass that text through cleanResultText with the key of the snapshot they sent, so the
 * decoders must not be used to produce text for display on their own.
 */
#include "provider/sora2z/sora2z.h"

#include "provider/gateway_url.h"
#include "provider/json_fields.h"
#include "provider/normalize_status.h"
#include "provider/result_text.h"
#include "provider/validation.h"

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace reelvane::provider::sora2z {

namespace {

constexpr std::string_view kName = "sora2z";
constexpr std::string_view kInvalidAnswer = "无效的响应格式";

// With a range of 4 to 12, 3 becomes 4, 15 becomes 12 and 8 stays.
int clampedDuration(const config::Config& cfg, int duration) {
    const auto entry = cfg.GetProviderConfig(kName);
    if (!entry || !entry->DurationRange)
        return duration;
    // Not std::clamp: a range written upside down must not be undefined behaviour.
    if (duration < entry->DurationRange->Min)
        return entry->DurationRange->Min;
    // Reached when the lower bound did not apply, so in an upside-down range the lower bound is
    // tested first: with Min 10 and Max 5, 7 gives 10 and 12 gives 5.
    if (duration > entry->DurationRange->Max)
        return entry->DurationRange->Max;
    return duration;
}

// The members both answers share; reading them checks their types.
struct JobRecord {
    std::string id;
    std::string status;
    int64_t progress = 0;
    std::string videoURL;
    // Kept apart from errorMessage, so that an error with an empty message still counts as one.
    bool hasError = false;
    std::string errorMessage;
};

// Decodes either answer: a submit answer is checked for "object", a poll answer is read for
// "video_url" instead. The strings are copied into the record and `parsed` is left untouched,
// which lets the callers move the JSON value into RawResponse afterwards.
Result<JobRecord> readJobRecord(const Result<boost::json::value>& parsed, bool isQuery) {
    if (!parsed)
        return fail(parsed.error());
    const boost::json::value& value = *parsed;
    if (!value.is_object())
        return fail("expected object");
    std::string decodeError;
    // The reader gets the address of decodeError and the members are read without a check after
    // each; the one test after the last read decides whether the record counts.
    json::Fields answer(value, &decodeError);
    JobRecord job;
    job.id = answer.text("id");
    if (!isQuery)
        answer.text("object");
    answer.text("model");
    job.status = answer.text("status");
    job.progress = answer.integer("progress");
    answer.integer("created_at");
    answer.text("seconds");
    answer.text("size");
    if (isQuery)
        job.videoURL = answer.text("video_url");
    job.hasError = answer.has("error");
    auto error = answer.object("error");
    job.errorMessage = error.text("message");
    error.text("type");
    if (!decodeError.empty())
        return fail(std::move(decodeError));
    return job;
}

// Used when a poll tells nothing about the job itself. The status stays pending, so a lost
// connection or a garbled answer does not end a job that may still be running at the gateway.
PollResult pendingWith(std::string error) {
    PollResult result;
    result.Status = std::string(StatusPending);
    result.Error = std::move(error);
    return result;
}

} // namespace

int Sora2ZProvider::correctDuration(std::string_view, int duration) const {
    return clampedDuration(*cfg_->snapshot(), duration);
}

std::string convertAspectRatio(std::string_view ratio) {
    std::string size(ratio);
    // Text without a colon passes through unchanged.
    std::ranges::replace(size, ':', 'x');
    return size;
}

// `seconds` goes out as given; Submit clamps it beforehand.
std::vector<httputil::FormField> buildSubmitFields(const SubmitParams& params, int seconds) {
    // The gateway keeps every job private, whatever was asked.
    std::vector<httputil::FormField> fields{
        {"private", "true"},
        {"model", params.Model},
        {"prompt", params.Prompt},
        {"seconds", std::to_string(seconds)},
        {"size", convertAspectRatio(params.AspectRatio)},
        {"watermark", params.Watermark ? "true" : "false"},
    };
    // The gateway takes one reference, by address.
    if (!params.ImageURLs.empty())
        fields.push_back({"input_reference", params.ImageURLs.front()});
    return fields;
}

// The checks run in a fixed order: undecodable answer, reported error, missing id, success. The
// first error quotes the whole body, which may hold the key, so Submit cleans the text afterwards.
SubmitResult readSubmitAnswer(std::string_view body) {
    SubmitResult result;
    auto parsed = json::parse(body);
    auto job = readJobRecord(parsed, false);
    if (!job) {
        result.Error = fmt::format("{}: {}", kInvalidAnswer, body);
        return result;
    }
    // Tested before the id, so an answer with both an error and an id counts as refused.
    if (job->hasError) {
        result.Error = std::move(job->errorMessage);
        return result;
    }
    if (job->id.empty()) {
        result.Error = "响应中没有任务 ID";
        return result;
    }
    result.Success = true;
    result.ExternalTaskID = std::move(job->id);
    // `parsed` holds a value here, since readJobRecord fails on one that does not.
    result.RawResponse = std::move(*parsed);
    return result;
}

// Unlike the submit side, an undecodable answer gives a fixed text without the body, and a pending
// status.
PollResult readPollAnswer(std::string_view body) {
    auto parsed = json::parse(body);
    auto job = readJobRecord(parsed, true);
    if (!job)
        return pendingWith(std::string(kInvalidAnswer));
    PollResult result;
    result.Status = normalizeStatus(job->status);
    result.Progress = job->progress;
    result.VideoURL = std::move(job->videoURL);
    // The message is added beside the status; the status itself comes from the gateway's own word
    // through normalizeStatus.
    if (job->hasError)
        result.Error = std::move(job->errorMessage);
    result.RawResponse = std::move(*parsed);
    return result;
}

Result<SubmitResult> Sora2ZProvider::Submit(std::stop_token token,
                                            const SubmitParams& params) const {
    const auto cfg = cfg_->snapshot();
    // Clamped against the snapshot that also supplies address and key, so the whole request
    // follows one state of the settings.
    const auto fields = buildSubmitFields(params, clampedDuration(*cfg, params.Duration));
    const httputil::Headers headers{{"Authorization", "Bearer " + cfg->ZKey}};
    auto answer = client_.PostMultipart(std::move(token), joinBase(cfg->ZBaseURL, "/v1/videos"),
                                        fields, headers);
    SubmitResult result;
    if (!answer) {
        result.Error = cleanResultText(answer.error().text, cfg->ZKey);
        return result;
    }
    result = readSubmitAnswer(*answer);
    // Covers the texts made by readSubmitAnswer; the failed exchange above has cleaned its own.
    result.Error = cleanResultText(std::move(result.Error), cfg->ZKey);
    return result;
}

Result<PollResult> Sora2ZProvider::Poll(std::stop_token token,
                                        const std::string& externalTaskId) const {
    const auto cfg = cfg_->snapshot();
    const httputil::Headers headers{{"Content-Type", "application/json"},
                                    {"Authorization", "Bearer " + cfg->ZKey}};
    const auto url = joinBase(cfg->ZBaseURL, "/v1/videos/" + escapeComponent(externalTaskId));
    auto answer = client_.Get(std::move(token), url, headers);
    if (!answer)
        return pendingWith(cleanResultText(answer.error().text, cfg->ZKey));
    auto result = readPollAnswer(*answer);
    result.Error = cleanResultText(std::move(result.Error), cfg->ZKey);
    return result;
}

ValidationResult Sora2ZProvider::ValidateParams(const SubmitParams& params) const {
    ValidationResult result;
    const auto entry = checkPromptAndModel(*cfg_->snapshot(), kName, params, result);
    if (!entry)
        return result;
    // Reports what Submit would silently clamp. With a range of 4 to 12 the message reads "时长必须在
    // 4-12 秒之间".
    if (!entry->IsValidDuration(params.Duration)) {
        result.add(entry->DurationRange
                       ? fmt::format("时长必须在 {}-{} 秒之间", entry->DurationRange->Min,
                                     entry->DurationRange->Max)
                       : fmt::format("无效的时长: {}", params.Duration));
    }
    if (!entry->IsValidAspectRatio(params.AspectRatio))
        result.add(invalidRatioMessage(params.AspectRatio, *entry));
    return result;
}

std::shared_ptr<Sora2ZProvider> NewSora2ZProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                  ClientOverrides overrides) {
    return std::make_shared<Sora2ZProvider>(std::move(cfg), std::move(overrides));
}

} // namespace reelvane::provider::sora2z
