// The Z-channel image protocol: one generateContent call answered at once with an inline image.
#include "mock-gateway/answers.h"
#include "mock-gateway/fixtures.h"
#include "mock-gateway/state.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace reelvane::mockgateway {
namespace {

namespace json = boost::json;
using testutil::HttpReply;
using testutil::HttpRequest;

// The prefix ends in "/" and the suffix begins with ":", which the prefix does not contain, so the
// two cannot overlap in a short path and both can be removed in turn.
constexpr std::string_view kModelsPrefix = "/v1beta/models/";
constexpr std::string_view kMethodSuffix = ":generateContent";

// `code` goes into the body only; the caller picks the HTTP status separately, and the two differ
// when a job fails.
json::value errorBody(int code, std::string_view message, std::string_view status) {
    return {{"error", {{"code", code}, {"message", message}, {"status", status}}}};
}

// The model named in "/v1beta/models/<model>:generateContent", or empty.
std::string modelOf(std::string_view path) {
    if (!path.starts_with(kModelsPrefix) || !path.ends_with(kMethodSuffix))
        return {};
    path.remove_prefix(kModelsPrefix.size());
    path.remove_suffix(kMethodSuffix.size());
    // A slash left in the name means a deeper path, which is treated like a missing model and ends
    // as 404.
    return path.find('/') == std::string_view::npos ? std::string(path) : std::string();
}

// The prompt text of a request body, or none when the body is not a generateContent request.
std::optional<std::string> promptOf(const std::string& body) {
    json::error_code ec;
    // With an error code passed in, malformed JSON is reported through `ec` instead of being
    // thrown.
    const json::value request = json::parse(body, ec);
    if (ec || !request.is_object())
        return std::nullopt;
    const json::value* contents = request.as_object().if_contains("contents");
    if (!contents || !contents->is_array() || contents->as_array().empty())
        return std::nullopt;
    // Only the first entry of `contents` is read. `if_object` gives null for another type, which
    // the next line turns into missing parts.
    const json::object* first = contents->as_array().front().if_object();
    const json::value* parts = first ? first->if_contains("parts") : nullptr;
    if (!parts || !parts->is_array())
        return std::nullopt;
    // The first part with a string `text` wins; parts holding other data are skipped.
    for (const json::value& part : parts->as_array())
        if (const json::value* text =
                part.is_object() ? part.as_object().if_contains("text") : nullptr;
            text && text->is_string())
            return std::string(text->as_string());
    // Parts without text still make a valid request, so this is an empty prompt and not `nullopt`,
    // which would lead to a 400.
    return std::string();
}

// The order of the checks decides which failure shows. A rejection comes before the body is looked
// at, while the HTML page and the failed job come after it, so a malformed request gets its 400
// even with those two switched on.
HttpReply generate(State& state, Failures& failures, const HttpRequest& request,
                   const std::string& model) {
    if (failures.rejectStatus > 0)
        return jsonAnswer(failures.rejectStatus,
                          errorBody(failures.rejectStatus, "request rejected", "INVALID_ARGUMENT"));
    if (!request.header("Content-Type").starts_with("application/json"))
        return jsonAnswer(400, errorBody(400, "expected a JSON body", "INVALID_ARGUMENT"));
    const auto prompt = promptOf(request.body);
    if (!prompt)
        return jsonAnswer(400,
                          errorBody(400, "contents with parts are required", "INVALID_ARGUMENT"));
    if (applies(failures.invalidJson, Step::Submit))
        return htmlPage();
    // The HTTP status stays 200 while the body carries code 400, so a client that looks only at
    // the status misses the failure.
    if (failures.jobFails)
        return jsonAnswer(200, errorBody(400, state.options.failureMessage, "FAILED_PRECONDITION"));

    // An empty switch means the normal finish. With a reason such as "SAFETY" the candidate has
    // its text part but no image, and the answer is still 200.
    const bool stopped = failures.finishReason.empty() || failures.finishReason == "STOP";
    json::array parts{{{"text", "Here is the generated image."}}};
    if (stopped)
        parts.push_back(json::object{
            {"inlineData", {{"mimeType", "image/jpeg"}, {"data", base64(sampleImage())}}}});
    json::object candidate{{"content", {{"role", "model"}, {"parts", parts}}},
                           {"finishReason", stopped ? std::string("STOP") : failures.finishReason},
                           {"safetyRatings", json::array{}}};
    // The wrong type is confined to this member, the string "0" in place of the number 0; the
    // image data stays valid.
    candidate["index"] =
        applies(failures.wrongTypes, Step::Submit) ? json::value("0") : json::value(0);

    // Made up from the prompt's length in bytes, and at least 1: ten bytes give 10 / 4 + 1 = 3,
    // and the total is then 3 + 1290 = 1293.
    const std::int64_t promptTokens = std::int64_t(prompt->size() / 4 + 1);
    const std::int64_t imageTokens = 1290;
    return jsonAnswer(200, {{"candidates", json::array{candidate}},
                            {"usageMetadata",
                             {{"promptTokenCount", promptTokens},
                              {"candidatesTokenCount", imageTokens},
                              {"totalTokenCount", promptTokens + imageTokens}}},
                            {"modelVersion", model},
                            {"responseId", newJobId("")}});
}

} // namespace

// The path and the key are checked before a server error is taken, so requests answered 404 or 401
// do not use up the count set for the test.
HttpReply answerImage(State& state, const HttpRequest& request, const Target& target) {
    const std::string model = modelOf(target.path);
    if (request.method != "POST" || model.empty())
        return notFound();
    // The key is expected in the query string, not in a header.
    const auto key = target.query.find("key");
    if (key == target.query.end() || key->second != state.options.zKey)
        return jsonAnswer(401, errorBody(401, "invalid api key", "UNAUTHENTICATED"));
    // Must be a reference: `takeServerError` counts down in the shared state, and a copy would
    // fail forever.
    Failures& failures = state.failuresOf(Channel::Image);
    if (takeServerError(failures))
        return jsonAnswer(
            failures.serverErrorStatus,
            errorBody(failures.serverErrorStatus, "upstream unavailable", "UNAVAILABLE"));
    return generate(state, failures, request, model);
}

} // namespace reelvane::mockgateway
