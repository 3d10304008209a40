#pragma once

#include "support/error.h"

#include <string>

namespace reelvane {

// A random (version 4) UUID in its 36-character lower-case form, from the cryptographic random
// source; fails rather than hand out a weak id when that source cannot deliver.
Result<std::string> newUuidV4();

} // namespace reelvane
