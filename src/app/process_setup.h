#pragma once

namespace reelvane::app {

// Process-wide settings that every program makes first thing at start:
// - a write to a socket or pipe whose reader is gone fails with EPIPE instead of ending the
//   process (a browser that aborts a download, a log reader that exits);
// - the soft open-file limit is raised to the hard one, so that many clients at once do not
//   starve the server of descriptors;
// - allocations of 1 MiB and more (request bodies, downloads) get mappings of their own, which
//   go back to the system when freed. By default the allocator raises that bar to the largest
//   block freed so far, after which such blocks come from per-thread pools that keep them:
//   twenty parallel 10 MiB uploads left 60 MiB behind.
void prepareProcess();

} // namespace reelvane::app
