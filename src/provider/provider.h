#pragma once

#include "support/error.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The contract every generation service adapter keeps, and the records it trades in.
namespace reelvane::provider {

// What a provider makes: "video" or "image".
using ProviderType = std::string_view;
inline constexpr ProviderType TypeVideo = "video";
inline constexpr ProviderType TypeImage = "image";

// What the caller asks for. Each provider sends only the fields its gateway takes.
struct SubmitParams {
    std::string Prompt;
    std::string Model;
    int Duration = 0;
    std::string AspectRatio;
    std::vector<std::string> ImageURLs;
    bool Watermark = false;
    bool Thumbnail = false;
    bool Private = false;
    std::string Style;
    bool Storyboard = false;
    std::string ActorVideoURL;
    std::string ActorVideoTimestamp;
    std::string ImageSize;
};

// The outcome of a submission. A refusal is `Success` false with `Error` in words for the user.
struct SubmitResult {
    bool Success = false;
    std::string ExternalTaskID;
    std::string Error;
    // The decoded gateway answer, for diagnosis only.
    std::optional<boost::json::value> RawResponse;
    // Set when the medium was made at once (`IsCompleted`).
    std::string MediaURL;
    std::string LocalMediaPath;
    std::string MimeType;
    bool IsCompleted = false;
};

// One status query. A query that failed is "pending" with `Error` set, so it is simply asked again.
struct PollResult {
    std::string Status; // "pending", "processing", "completed" or "failed"
    int64_t Progress = 0;
    std::string VideoURL;
    std::string ThumbnailURL;
    std::string ExpiresAt; // RFC 3339
    std::string Error;
    std::optional<boost::json::value> RawResponse;
};

inline constexpr std::string_view StatusPending = "pending";
inline constexpr std::string_view StatusProcessing = "processing";
inline constexpr std::string_view StatusCompleted = "completed";
inline constexpr std::string_view StatusFailed = "failed";

// One message per broken rule, in the order the rules are checked.
struct ValidationResult {
    bool Valid = true;
    std::vector<std::string> Errors;

    void add(std::string message) {
        Errors.push_back(std::move(message));
        Valid = false;
    }
};

struct ProviderInfo {
    std::string Name;
    std::string DisplayName;
    std::string Type;
};

// An adapter to one remote generation service. Implementations are shared by many threads and
// keep no state between calls. `Submit` and `Poll` report every failure inside their result; the
// error value exists for callers that must handle one anyway.
class Provider {
public:
    virtual ~Provider() = default;

    virtual std::string DisplayName() const = 0;
    // Stable key: the catalogue entry and the providers-table row of this provider.
    virtual std::string Name() const = 0;
    virtual Result<PollResult> Poll(std::stop_token token,
                                    const std::string& externalTaskId) const = 0;
    virtual Result<SubmitResult> Submit(std::stop_token token,
                                        const SubmitParams& params) const = 0;
    virtual ProviderType Type() const = 0;
    virtual ValidationResult ValidateParams(const SubmitParams& params) const = 0;
    // The base address of the gateway the jobs go to now (its origin is what the sending cap
    // and a gateway's request to wait apply to); empty when unknown.
    virtual std::string GatewayURL() const { return {}; }
};

// JSON forms: keys in field order, optional keys left out when empty (or false / absent).
boost::json::object toJson(const SubmitParams& p);
boost::json::object toJson(const SubmitResult& r);
boost::json::object toJson(const PollResult& r);
boost::json::object toJson(const ValidationResult& r);
boost::json::object toJson(const ProviderInfo& info);

} // namespace reelvane::provider
