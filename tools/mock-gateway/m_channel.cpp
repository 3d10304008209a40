// The M-channel gateway: JSON jobs in a {code, data} envelope, queried by id.
#include "mock-gateway/answers.h"
#include "mock-gateway/state.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace reelvane::mockgateway {
namespace {

namespace json = boost::json;
using testutil::HttpReply;
using testutil::HttpRequest;

constexpr std::string_view kSubmitPath = "/v1/videos/generations";
constexpr std::string_view kQueryPrefix = "/v1/tasks/";

// Code and message stand both at the top level and inside `error`, so a client may read either
// place.
json::value errorBody(int code, std::string_view message, std::string_view type) {
    return {{"code", code},
            {"message", message},
            {"error", {{"code", code}, {"message", message}, {"type", type}}}};
}

// Rejections, the checks of the body and the fault answers all come before the job is stored, so
// none of them leaves a job to query.
HttpReply submit(State& state, Failures& failures, const HttpRequest& request) {
    if (failures.rejectStatus > 0)
        return jsonAnswer(failures.rejectStatus,
                          errorBody(failures.rejectStatus, "request rejected", "invalid_request"));
    if (!request.header("Content-Type").starts_with("application/json"))
        return jsonAnswer(400, errorBody(400, "expected a JSON body", "invalid_request"));
    // With an error_code, parse reports bad JSON through `ec` instead of throwing. if_object gives
    // null for valid JSON such as [1], so both cases end in the 400 below.
    json::error_code ec;
    const json::value body = json::parse(request.body, ec);
    const json::object* fields = ec ? nullptr : body.if_object();
    if (!fields || !fields->contains("model") || !fields->at("model").is_string() ||
        !fields->contains("prompt") || !fields->at("prompt").is_string())
        return jsonAnswer(400, errorBody(400, "model and prompt are required", "invalid_request"));
    if (applies(failures.invalidJson, Step::Submit))
        return htmlPage();

    const std::string id = newJobId("task_");
    // The id in this answer is not stored: a later query for it finds no job and gets 404.
    if (applies(failures.wrongTypes, Step::Submit))
        return jsonAnswer(200, {{"code", "200"}, {"data", {{"task_id", id}}}});
    // The failure switch is copied into the job, so changing it later does not alter how this job
    // ends.
    state.mJobs.add({.id = id,
                     .model = std::string(fields->at("model").get_string()),
                     .submittedAt = Clock::now(),
                     .fails = failures.jobFails});
    return jsonAnswer(200, {{"code", 200},
                            {"message", "success"},
                            {"data", {{"task_id", id}, {"status", "PENDING"}}}});
}

HttpReply query(State& state, Failures& failures, const std::string& id) {
    Job* job = state.mJobs.find(id);
    if (!job)
        return jsonAnswer(404, errorBody(404, "task not found", "not_found"));
    // Both fault answers return before advance(), so they do not count as polls. With two polls
    // needed, one garbled answer makes the third query the first that can report the end.
    if (applies(failures.invalidJson, Step::Query))
        return htmlPage();
    if (applies(failures.wrongTypes, Step::Query))
        return jsonAnswer(200,
                          {{"code", 200},
                           {"data", {{"task_id", id}, {"status", "RUNNING"}, {"progress", 12.5}}}});

    // The job moves on before the answer is built, so the query that reaches the thresholds
    // already reports the final status.
    advance(*job, Clock::now(), state.finish());
    json::object data{{"task_id", id}, {"progress", job->progress}};
    if (!job->finished) {
        data["status"] = "RUNNING";
    } else if (job->fails) {
        data["status"] = "FAILED";
        data["error"] = {{"code", "generation_failed"}, {"message", state.options.failureMessage}};
    } else {
        // The addresses are built anew on each query, so a finished job asked again after its
        // links expired gets one with the current media generation.
        data["status"] = "SUCCESS";
        // The video's address comes as a list, the thumbnail's as a text: the gateway uses both.
        data["result"] = {{"videos", json::array{{{"url", json::array{state.videoUrl(id)}},
                                                  {"expires_at", unixSeconds() + 24 * 3600}}}},
                          {"thumbnails", json::array{{{"url", state.thumbnailUrl(id)}}}}};
    }
    return jsonAnswer(200, {{"code", 200}, {"message", "success"}, {"data", data}});
}

} // namespace

HttpReply answerM(State& state, const HttpRequest& request, const Target& target) {
    // The channel's prefix is already gone from target.path: "/m/v1/tasks/task_7" arrives here as
    // "/v1/tasks/task_7".
    const bool isSubmit = request.method == "POST" && target.path == kSubmitPath;
    const bool isQuery = request.method == "GET" && target.path.starts_with(kQueryPrefix);
    if (!isSubmit && !isQuery)
        return notFound();
    if (!hasBearer(request, state.options.mKey))
        return jsonAnswer(401, errorBody(401, "invalid api key", "authentication_error"));
    Failures& failures = state.failuresOf(Channel::M);
    // Handled ahead of submit and query, so a server error neither stores a job nor counts as a
    // poll.
    if (takeServerError(failures))
        return jsonAnswer(
            failures.serverErrorStatus,
            errorBody(failures.serverErrorStatus, "upstream unavailable", "server_error"));
    if (isSubmit)
        return submit(state, failures, request);
    // What follows the prefix is the id. An empty one matches no job and ends in the 404.
    return query(state, failures, target.path.substr(kQueryPrefix.size()));
}

} // namespace reelvane::mockgateway
