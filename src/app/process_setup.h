#pragma once

namespace reelvane::app {

// Process-wide settings that every program makes first thing at start:
// - a write to a socket or pipe whose reader is gone fails with EPIPE instead of ending the
//   process (a browser that aborts a download, a log reader that exits);
// - the soft open-file limit is raised to the hard one, so that many clients at once do not
//   starve the server of descriptors.
void prepareProcess();

} // namespace reelvane::app
