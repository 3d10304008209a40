/*
 * Decodes a generateContent answer in one pass, from the JSON root down through candidates to
 * their parts. The readers for nested objects come from the root reader and report mistyped
 * members to the same error text, so the helpers return plain values without checking anything.
 * decodeResponse alone decides, after the last read, whether the answer counts.
 */
#include "provider/geminiimg/answer.h"

#include "provider/json_fields.h"

#include <boost/json/value.hpp>

namespace reelvane::provider::geminiimg {

namespace {

Part readPart(json::Fields& fields) {
    Part part;
    part.Text = fields.text("text");
    // Leaves the optional unset for a text part, which later tells text from image.
    if (fields.has("inlineData")) {
        auto inlineData = fields.object("inlineData");
        part.InlineData = InlineData{inlineData.text("mimeType"), inlineData.text("data")};
    }
    return part;
}

Candidate readCandidate(json::Fields& fields) {
    Candidate candidate;
    auto content = fields.object("content");
    candidate.Role = content.text("role");
    for (auto& part : content.objects("parts"))
        candidate.Parts.push_back(readPart(part));
    candidate.FinishReason = fields.text("finishReason");
    candidate.Index = fields.integer("index");
    return candidate;
}

} // namespace

Result<GeminiResponse> decodeResponse(std::string_view body) {
    const auto parsed = TRY(json::parse(body));

    std::string decodeError;
    json::Fields answer(parsed, &decodeError);
    // A bare `null` parses and then reads as an object without members, so without this it would
    // pass for an answer with no candidates.
    if (parsed.is_null())
        decodeError = "expected object, found null";

    GeminiResponse response;
    for (auto& candidate : answer.objects("candidates"))
        response.Candidates.push_back(readCandidate(candidate));
    if (answer.has("usageMetadata")) {
        auto usage = answer.object("usageMetadata");
        response.UsageMetadata =
            UsageMetadata{usage.integer("promptTokenCount"), usage.integer("candidatesTokenCount"),
                          usage.integer("totalTokenCount")};
    }
    response.ModelVersion = answer.text("modelVersion");
    response.ResponseId = answer.text("responseId");
    if (answer.has("error")) {
        auto error = answer.object("error");
        response.Error =
            GeminiError{error.integer("code"), error.text("message"), error.text("status")};
    }
    // Must follow every read: {"candidates": 5} gives an empty list above and shows up as an error
    // only here.
    if (!decodeError.empty())
        return fail(std::move(decodeError));
    return response;
}

} // namespace reelvane::provider::geminiimg
