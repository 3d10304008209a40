#pragma once

#include "app/application.h"

namespace reelvane::desktop {

// The desktop program after GTK has found a display: one instance per program folder (a second
// start raises the first window and ends with 0), the shared start sequence, the window, and the
// shutdown steps once the window has closed. Gives the exit code. `options` are handed to the start
// sequence.
int runDesktopProgram(const app::StartOptions& options = {});

} // namespace reelvane::desktop
