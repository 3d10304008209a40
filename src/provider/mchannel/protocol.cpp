/*
 * Sends video jobs to the gateway, asks for their state and turns the answers into results.
 * submitJob and pollJob do the HTTP exchange and mask the key in error texts; readSubmitAnswer and
 * readPollAnswer interpret the body without any network access. Both readers look at the typed
 * members first, then reject the answer if one was mistyped, and only then act on its code.
 * `dialect` selects which error forms are recognised. A failed submission leaves Success unset,
 * while a failed poll is reported as pending with an error text.
 */
#include "provider/mchannel/protocol.h"

#include "provider/gateway_url.h"
#include "provider/json_fields.h"
#include "provider/mchannel/extract.h"
#include "provider/normalize_status.h"
#include "provider/result_text.h"

#include <boost/json/value.hpp>
#include <fmt/format.h>

namespace reelvane::provider::mchannel {

namespace {

constexpr std::string_view kInvalidAnswer = "无效的响应格式";

std::string apiErrorText(int64_t code) {
    return fmt::format("API 错误: code={}", code);
}

// Used when a poll yields no usable answer: that says nothing about the job itself, so its status
// stays pending and the reason goes into Error.
PollResult pendingWith(std::string error) {
    PollResult result;
    result.Status = std::string(StatusPending);
    result.Error = std::move(error);
    return result;
}

} // namespace

SubmitResult readSubmitAnswer(std::string_view body, Dialect dialect) {
    SubmitResult result;
    auto parsed = json::parse(body);
    if (!parsed || !parsed->is_object()) {
        result.Error = std::string(kInvalidAnswer);
        return result;
    }
    std::string decodeError;
    json::Fields answer(*parsed, &decodeError);
    const int64_t code = answer.integer("code");
    // Taken untyped because the id may sit in an object or in a list; asking for an object here
    // would make a list a decoding error.
    const boost::json::value* data = answer.any("data");
    std::string errorText;
    if (dialect.submitErrorObject && answer.has("error")) {
        auto error = answer.object("error");
        // The value is not used; reading it makes a code of the wrong type count as a decoding
        // error.
        error.integer("code");
        const auto message = error.text("message");
        const auto type = error.text("type");
        // The brackets keep this text from being empty even when both members are missing, so an
        // error object fails the submission even with code 200.
        errorText = fmt::format("[{}] {}", type, message);
    }
    if (!decodeError.empty()) {
        result.Error = std::string(kInvalidAnswer);
        return result;
    }
    if (!errorText.empty()) {
        result.Error = std::move(errorText);
        return result;
    }
    // A missing code reads as 0 and therefore fails here as well.
    if (code != 200) {
        result.Error = apiErrorText(code);
        return result;
    }
    auto id = data ? extractTaskID(*data) : std::string();
    if (id.empty()) {
        result.Error = "响应中没有 task_id";
        return result;
    }
    result.Success = true;
    result.ExternalTaskID = std::move(id);
    // Moved last, because `data` and `answer` point into the parsed value; the id is already a
    // copy.
    result.RawResponse = std::move(*parsed);
    return result;
}

PollResult readPollAnswer(std::string_view body, Dialect dialect) {
    auto parsed = json::parse(body);
    if (!parsed || !parsed->is_object())
        return pendingWith(std::string(kInvalidAnswer));

    std::string decodeError;
    json::Fields answer(*parsed, &decodeError);
    const int64_t code = answer.integer("code");
    auto data = answer.object("data");
    const auto status = data.text("status");
    const int64_t progress = data.integer("progress");
    auto outcome = data.object("result");
    // Both lists are read before the error check so that a mistyped entry in either one rejects
    // the answer.
    const auto videos = outcome.objects("videos");
    const auto thumbnails = outcome.objects("thumbnails");
    if (!decodeError.empty())
        return pendingWith(std::string(kInvalidAnswer));
    if (code != 200)
        return pendingWith(apiErrorText(code));

    PollResult result;
    result.Status = normalizeStatus(status);
    result.Progress = progress;
    if (!videos.empty()) {
        // Read through any(), so a list or a number is not a decoding error here; extractURL and
        // extractExpiresAt sort out the forms.
        if (const auto* url = videos.front().any("url"))
            result.VideoURL = extractURL(*url);
        if (const auto* expires = videos.front().any("expires_at"))
            result.ExpiresAt = extractExpiresAt(*expires);
    }
    if (!thumbnails.empty()) {
        if (const auto* url = thumbnails.front().any("url"))
            result.ThumbnailURL = extractURL(*url);
    }
    // An object gives its message in either dialect; plain text counts only with pollTextError.
    // The status is left as the gateway gave it.
    if (const auto* error = data.any("error")) {
        if (const auto* object = error->if_object()) {
            if (const auto* message = object->if_contains("message"))
                result.Error = json::textForm(*message);
        } else if (const auto* text = error->if_string(); text && dialect.pollTextError) {
            result.Error = std::string(*text);
        }
    }
    // The readers above point into this value, so it may be moved only after the last of them has
    // been used.
    result.RawResponse = std::move(*parsed);
    return result;
}

SubmitResult submitJob(const httputil::Client& client, std::stop_token token,
                       std::string_view baseURL, const std::string& key,
                       const boost::json::value& body, Dialect dialect) {
    const httputil::Headers headers{{"Authorization", "Bearer " + key},
                                    {"Content-Type", "application/json"}};
    auto answer = client.PostJSON(std::move(token), joinBase(baseURL, "/v1/videos/generations"),
                                  body, headers);
    SubmitResult result;
    if (!answer) {
        result.Error = cleanResultText(answer.error().text, key);
        return result;
    }
    // The reader copies gateway texts into Error, and these could quote the key, so they are
    // masked like the transport errors.
    result = readSubmitAnswer(*answer, dialect);
    result.Error = cleanResultText(std::move(result.Error), key);
    return result;
}

PollResult pollJob(const httputil::Client& client, std::stop_token token, std::string_view baseURL,
                   const std::string& key, const std::string& externalTaskId, Dialect dialect) {
    const httputil::Headers headers{{"Authorization", "Bearer " + key}};
    // Encoding keeps the id one path segment: "a/b" is sent as "a%2Fb".
    const auto url = joinBase(baseURL, "/v1/tasks/" + escapeComponent(externalTaskId));
    auto answer = client.Get(std::move(token), url, headers);
    // A failed exchange also stays pending, so a network fault does not mark the job as failed.
    if (!answer)
        return pendingWith(cleanResultText(answer.error().text, key));
    auto result = readPollAnswer(*answer, dialect);
    result.Error = cleanResultText(std::move(result.Error), key);
    return result;
}

} // namespace reelvane::provider::mchannel
