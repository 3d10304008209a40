// The Z-channel video protocol: jobs posted as form fields, answered with flat job records.
#include "mock-gateway/answers.h"
#include "mock-gateway/multipart_form.h"
#include "mock-gateway/state.h"

#include <boost/json/value.hpp>

namespace reelvane::mockgateway {
namespace {

namespace json = boost::json;
using testutil::HttpReply;
using testutil::HttpRequest;

constexpr std::string_view kSubmitPath = "/v1/videos";
// The trailing slash keeps the bare submit path from matching, and whatever follows it is the job
// id.
constexpr std::string_view kQueryPrefix = "/v1/videos/";

// Boost.JSON builds an object when every element of the braced list is a pair starting with a
// string, so the doubled braces are needed at both levels.
json::value errorBody(std::string_view message, std::string_view type) {
    return {{"error", {{"message", message}, {"type", type}}}};
}

// A missing part reads as an empty string, so optional fields such as seconds and size need no
// check in submit.
std::string field(const std::vector<FormPart>& parts, std::string_view name) {
    const FormPart* part = findPart(parts, name);
    return part ? part->data : std::string();
}

// The finished flag outranks progress: an unfinished job at 0 is queued and at 40 is processing,
// while a finished one is judged by its fails flag alone.
std::string_view statusOf(const Job& job) {
    if (job.finished)
        return job.fails ? "failed" : "completed";
    return job.progress == 0 ? "queued" : "processing";
}

HttpReply submit(State& state, Failures& failures, const HttpRequest& request) {
    // A positive value is both the switch and the HTTP status sent, so 422 answers 422 before the
    // body is even parsed.
    if (failures.rejectStatus > 0)
        return jsonAnswer(failures.rejectStatus,
                          errorBody("request rejected", "invalid_request_error"));
    const auto parts = parseMultipart(request.header("Content-Type"), request.body);
    if (!parts)
        return jsonAnswer(
            400, errorBody("expected a multipart/form-data body", "invalid_request_error"));
    // Only the presence of these two parts is tested here, not their content.
    if (!findPart(*parts, "model") || !findPart(*parts, "prompt"))
        return jsonAnswer(400, errorBody("model and prompt are required", "invalid_request_error"));
    if (applies(failures.invalidJson, Step::Submit))
        return htmlPage();

    const std::string id = newJobId("video_");
    // This answer leaves before the job is stored, so its id cannot be queried later. Here seconds
    // is the number 10, where the normal answer sends the form's text.
    if (applies(failures.wrongTypes, Step::Submit))
        return jsonAnswer(200, {{"id", id},
                                {"object", "video"},
                                {"status", "queued"},
                                {"progress", 0},
                                {"seconds", 10}});
    // The job takes its fails flag at submission, so changing jobFails later does not alter the
    // outcome of jobs already stored.
    const Job& job = state.zJobs.add({.id = id,
                                      .model = field(*parts, "model"),
                                      .seconds = field(*parts, "seconds"),
                                      .size = field(*parts, "size"),
                                      .submittedAt = Clock::now(),
                                      .createdAt = unixSeconds(),
                                      .fails = failures.jobFails});
    return jsonAnswer(200, {{"id", job.id},
                            {"object", "video"},
                            {"model", job.model},
                            {"status", statusOf(job)},
                            {"progress", job.progress},
                            {"created_at", job.createdAt},
                            {"seconds", job.seconds},
                            {"size", job.size}});
}

HttpReply query(State& state, Failures& failures, const std::string& id) {
    // Lookup comes before the simulated bad answers, so an unknown id gets a 404 even when those
    // are switched on.
    Job* job = state.zJobs.find(id);
    if (!job)
        return jsonAnswer(404, errorBody("video not found", "invalid_request_error"));
    if (applies(failures.invalidJson, Step::Query))
        return htmlPage();
    if (applies(failures.wrongTypes, Step::Query))
        return jsonAnswer(
            200, {{"id", id}, {"status", "processing"}, {"progress", 50}, {"seconds", 10}});

    // The job must be advanced before the answer is built, because status, progress and the
    // finished checks below all read its updated fields.
    advance(*job, Clock::now(), state.finish());
    json::object answer{{"id", id},
                        {"object", "video"},
                        {"status", statusOf(*job)},
                        {"progress", job->progress},
                        {"model", job->model},
                        {"seconds", job->seconds},
                        {"size", job->size},
                        {"created_at", job->createdAt}};
    // An unfinished job carries neither error nor video_url; a finished one carries exactly one of
    // them.
    if (job->finished && job->fails)
        answer["error"] = {{"message", state.options.failureMessage},
                           {"type", "generation_failed"}};
    else if (job->finished)
        answer["video_url"] = state.videoUrl(id);
    return jsonAnswer(200, answer);
}

} // namespace

// Routing comes first, then the key check, then simulated server errors, so an unknown route gets
// notFound even without a valid key.
HttpReply answerZ(State& state, const HttpRequest& request, const Target& target) {
    const bool isSubmit = request.method == "POST" && target.path == kSubmitPath;
    // The size check sends a path with no id to notFound; "/v1/videos/video_7" passes and yields
    // the id "video_7".
    const bool isQuery = request.method == "GET" && target.path.starts_with(kQueryPrefix) &&
                         target.path.size() > kQueryPrefix.size();
    if (!isSubmit && !isQuery)
        return notFound();
    if (!hasBearer(request, state.options.zKey))
        return jsonAnswer(401, errorBody("invalid api key", "invalid_request_error"));
    Failures& failures = state.failuresOf(Channel::Z);
    // Placed ahead of the dispatch, this covers submit and query alike and leaves stored jobs
    // untouched.
    if (takeServerError(failures))
        return jsonAnswer(failures.serverErrorStatus,
                          errorBody("upstream unavailable", "server_error"));
    if (isSubmit)
        return submit(state, failures, request);
    return query(state, failures, target.path.substr(kQueryPrefix.size()));
}

} // namespace reelvane::mockgateway
