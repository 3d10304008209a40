/*
 * Sends an error to standard error and then to the installed dialog, if any.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace reelvane::platform {

namespace {
ErrorDialog g_dialog = nullptr;
}

void setErrorDialog(ErrorDialog dialog) { g_dialog = dialog; }

void showErrorMessage(const std::string& title, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    // Flushed first, so the text is out before a dialog blocks.
    std::fflush(stderr);
    if (g_dialog)
        g_dialog(title, message);
}

} // namespace reelvane::platform
