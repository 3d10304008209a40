/*
 * Tries once, without waiting, to lock the file and reports who has it.
 */
#include "platform/instance_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace reelvane::platform {

LockOutcome lockForProcessLifetime(const std::string& path) {
    // O_CLOEXEC keeps a program executed from here from inheriting the descriptor and holding the
    // lock past this process's end.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return LockOutcome::Unavailable;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return LockOutcome::Acquired; // the descriptor stays open: the lock lasts as long
    // Read before close(), which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? LockOutcome::HeldElsewhere : LockOutcome::Unavailable;
}

} // namespace reelvane::platform
