#include "app/process_setup.h"

#include <csignal>

#include <malloc.h>
#include <sys/resource.h>

namespace reelvane::app {

void prepareProcess() {
    std::signal(SIGPIPE, SIG_IGN);

    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &files);
    }

    // Setting the threshold also stops the allocator from moving it.
    (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

} // namespace reelvane::app
