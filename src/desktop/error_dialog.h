#pragma once

#include <string>

namespace reelvane::desktop {

// A modal GTK message dialog with the error icon and one OK button; returns when it is closed.
// Needs GTK to have been initialised on a display.
void showErrorDialog(const std::string& title, const std::string& message);

} // namespace reelvane::desktop
