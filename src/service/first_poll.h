#pragma once

#include <chrono>

namespace reelvane::service {

// How long after a gateway accepts a job its first poll runs: jobs take minutes, so an earlier
// look would only spend a request. Demo runs, whose stand-in gateway finishes at once, shorten it.
inline constexpr std::chrono::milliseconds kFirstPollDelay{10'000};

} // namespace reelvane::service
