// The external image host: a multipart upload answered with the image's public address.
#include "mock-gateway/answers.h"
#include "mock-gateway/multipart_form.h"
#include "mock-gateway/state.h"

#include <boost/json/value.hpp>

#include <algorithm>
#include <cctype>

namespace reelvane::mockgateway {
namespace {

namespace json = boost::json;
using testutil::HttpReply;
using testutil::HttpRequest;

// Success and failure have the same shape: one of `url` and `error` is empty, and `created` is the
// current time.
json::value answer(std::string_view url, std::string_view error) {
    return {{"url", url}, {"created", unixSeconds()}, {"error", error}};
}

// The client's extension when it is a short alphanumeric one, else ".jpg".
std::string extensionOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return ".jpg";
    std::string ext(fileName.substr(dot + 1));
    // The extension becomes part of a URL path, so only letters and digits get through.
    // "Photo.PNG" gives ".png", "a.tar.gz" gives ".gz", and "x.jpeg2000" is too long and gives
    // ".jpg". The lambdas take unsigned char because the ctype functions are undefined for
    // negative values.
    if (ext.empty() || ext.size() > 5 ||
        !std::ranges::all_of(ext, [](unsigned char c) { return std::isalnum(c); }))
        return ".jpg";
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return "." + ext;
}

} // namespace

// Counted server errors and rejections answer before the body is parsed; the other failures need a
// valid upload first.
HttpReply answerImageHost(State& state, const HttpRequest& request, const Target& target) {
    if (request.method != "POST" || target.path != "/upload")
        return notFound();
    Failures& failures = state.failuresOf(Channel::ImageHost);
    if (takeServerError(failures))
        return jsonAnswer(failures.serverErrorStatus, answer("", "upstream unavailable"));
    if (failures.rejectStatus > 0)
        return jsonAnswer(failures.rejectStatus, answer("", "request rejected"));
    const auto parts = parseMultipart(request.header("Content-Type"), request.body);
    const FormPart* file = parts ? findPart(*parts, "file") : nullptr;
    // A "file" field without a file name is an ordinary form value and is refused like a missing
    // one.
    if (!file || file->fileName.empty())
        return jsonAnswer(400, answer("", "no file"));
    if (applies(failures.invalidJson, Step::Submit))
        return htmlPage();
    // The address is a number and the time is a string, the reverse of the types in `answer`.
    if (applies(failures.wrongTypes, Step::Submit))
        return jsonAnswer(200, {{"url", 12345}, {"created", "now"}, {"error", ""}});
    // The failure shows only in the body: status 200, an empty address and the error text. Nothing
    // is stored.
    if (failures.jobFails)
        return jsonAnswer(200, answer("", state.options.failureMessage));

    // The new id keeps uploads of the same file name apart; only the extension comes from the
    // client.
    const std::string name = newJobId("img_") + extensionOf(file->fileName);
    // The key is the last part of the address returned below, so the two must be built from the
    // same `name`.
    state.uploads.insert_or_assign(name, file->data);
    return jsonAnswer(200, answer(state.baseUrl + "/media/upload/" + name, ""));
}

} // namespace reelvane::mockgateway
