#pragma once

#include "httputil/client.h"
#include "provider/provider.h"

#include <boost/json/fwd.hpp>

#include <stop_token>
#include <string>
#include <string_view>

// The M-channel gateway protocol, shared by sora2m and veo3m: a JSON job submitted to
// "/v1/videos/generations", followed up at "/v1/tasks/<id>", answers in a code/data envelope.
namespace reelvane::provider::mchannel {

// Where the two providers read the gateway's answers differently.
struct Dialect {
    // The submission answer's `error` object refuses the job, before `code` is looked at.
    bool submitErrorObject = false;
    // A query answer's `data.error` given as a bare text is the job's error.
    bool pollTextError = false;
};

inline constexpr Dialect Sora2Dialect{};
inline constexpr Dialect Veo3Dialect{.submitErrorObject = true, .pollTextError = true};

// Sends `body` as a new job and reads the answer; every failure is inside the result.
SubmitResult submitJob(const httputil::Client& client, std::stop_token token,
                       std::string_view baseURL, const std::string& key,
                       const boost::json::value& body, Dialect dialect);

// Asks once how job `externalTaskId` is doing; every failure is a "pending" result with `Error`.
PollResult pollJob(const httputil::Client& client, std::stop_token token, std::string_view baseURL,
                   const std::string& key, const std::string& externalTaskId, Dialect dialect);

// The answer decoding on its own, for tests.
SubmitResult readSubmitAnswer(std::string_view body, Dialect dialect);
PollResult readPollAnswer(std::string_view body, Dialect dialect);

} // namespace reelvane::provider::mchannel
