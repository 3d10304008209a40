#pragma once

#include "support/error.h"

#include <string>

namespace reelvane::model {

// Sets `id` to a new random UUID when it is empty; an id set by the caller is kept. Fails, leaving
// `id` empty, when no randomness is available.
Status assignNewId(std::string& id);

} // namespace reelvane::model
