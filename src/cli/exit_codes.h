#pragma once

#include "support/error.h"

#include <expected>

namespace reelvane::cli {

// What reelvane-cli ends with: scripts branch on these.
enum ExitCode : int {
    kDone = 0,        // everything asked for was done, every task waited for completed
    kFailed = 1,      // a task failed or was cancelled, or the program refused the request
    kUsage = 2,       // the command line or an input file is wrong
    kUnreachable = 3, // no program answers at the address
};

// A failure with the exit code it ends the command with.
struct Failure {
    Error error;
    ExitCode code = kFailed;
};

template <class T>
using Outcome = std::expected<T, Failure>;

inline std::unexpected<Failure> failWith(ExitCode code, std::string text) {
    return std::unexpected(Failure{Error(std::move(text)), code});
}

} // namespace reelvane::cli
