#pragma once

#include <string>

namespace reelvane::platform {

// Shows a modal error message with one OK button and returns when the user closes it. The text
// always goes to standard error too, so a program without a display still says why it stopped.
void showErrorMessage(const std::string& title, const std::string& message);

// The desktop program installs its dialog here; without one only standard error is used.
using ErrorDialog = void (*)(const std::string& title, const std::string& message);
void setErrorDialog(ErrorDialog dialog);

} // namespace reelvane::platform
