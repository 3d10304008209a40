#pragma once

#include "mock-gateway/options.h"

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// Pieces shared by the channels' answers.
namespace reelvane::mockgateway {

enum class Step { Submit, Query };

bool applies(Steps steps, Step step);

// Uses up one of the channel's pending server errors, if any is left.
bool takeServerError(Failures& failures);

testutil::HttpReply jsonAnswer(int status, const boost::json::value& body);
// What a proxy in front of a gateway says when the gateway behind it is gone, with status 200.
testutil::HttpReply htmlPage();
testutil::HttpReply notFound();

// "Bearer <key>" exactly.
bool hasBearer(const testutil::HttpRequest& request, std::string_view key);

// An opaque job id: `prefix` and 32 hex digits.
std::string newJobId(std::string_view prefix);

std::int64_t unixSeconds();

std::string base64(std::string_view bytes);

} // namespace reelvane::mockgateway
