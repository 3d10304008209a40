#pragma once

#include "webhook/event.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reelvane::webhook {

// One body as a format sends it.
struct Payload {
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
};

// "json": {"event","time",...} with the event's own fields (task id, status, prompt, provider,
// model, error, local file; or the batch counts; or the pause's reason). "ntfy": the text of a
// notice as the body, with Title and Tags headers. "discord": {"username","content"}.
Payload render(const Event& event, std::string_view format, std::string_view time);

// "sha256=" and the lower-case hex HMAC-SHA256 of `body` under `secret`.
std::string signature(std::string_view secret, std::string_view body);

} // namespace reelvane::webhook
