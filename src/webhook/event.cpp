/*
 * Matches event and format names exactly, case included; kTest is not among the known events.
 */
#include "webhook/event.h"

namespace reelvane::webhook {

bool isKnownEvent(std::string_view name) {
    return name == kTaskCompleted || name == kTaskFailed || name == kBatchEnded ||
           name == kQueuePaused;
}

bool isKnownFormat(std::string_view format) {
    return format == "json" || format == "ntfy" || format == "discord";
}

} // namespace reelvane::webhook
