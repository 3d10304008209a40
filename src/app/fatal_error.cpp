/*
 * Reports a fatal start error to the log and the user, then ends the process.
 */
#include "app/fatal_error.h"

#include "platform/message_box.h"
#include "support/logger.h"

#include <cstdlib>

namespace reelvane::app {

void fatalError(const std::string& title, const std::string& message) {
    log::error(message);
    platform::showErrorMessage(title, message);
    // _Exit runs no destructors or atexit handlers, so the log is closed explicitly first.
    log::close();
    std::_Exit(1);
}

} // namespace reelvane::app
