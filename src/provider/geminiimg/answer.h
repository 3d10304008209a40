#pragma once

#include "support/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The generateContent answer, read strictly (members of the wrong type make it undecodable).
namespace reelvane::provider::geminiimg {

struct InlineData {
    std::string MimeType;
    std::string Data; // base64
};

struct Part {
    std::string Text;
    std::optional<geminiimg::InlineData> InlineData;
};

struct Candidate {
    std::string Role;
    std::vector<Part> Parts;
    std::string FinishReason;
    int64_t Index = 0;
};

struct UsageMetadata {
    int64_t PromptTokenCount = 0;
    int64_t CandidatesTokenCount = 0;
    int64_t TotalTokenCount = 0;
};

struct GeminiError {
    int64_t Code = 0;
    std::string Message;
    std::string Status;
};

struct GeminiResponse {
    std::vector<Candidate> Candidates;
    std::optional<geminiimg::UsageMetadata> UsageMetadata;
    std::string ModelVersion;
    std::string ResponseId;
    std::optional<GeminiError> Error;
};

// The error is the decoder's text: the parser's, or the path of the first mistyped member.
Result<GeminiResponse> decodeResponse(std::string_view body);

} // namespace reelvane::provider::geminiimg
