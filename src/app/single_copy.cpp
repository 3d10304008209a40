/*
 * Takes a lock on a file in the program folder that lasts as long as the process, and exits if
 * another process holds it.
 */
#include "app/single_copy.h"

#include "config/paths.h"
#include "platform/instance_lock.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace reelvane::app {

void refuseSecondCopy(const char* programName) {
    const std::string folder = config::GetExeDir();
    const std::string path = (std::filesystem::path(folder) / "reelvane.lock").string();
    // Any outcome but HeldElsewhere lets the start go on.
    if (platform::lockForProcessLifetime(path) != platform::LockOutcome::HeldElsewhere)
        return;
    std::fprintf(stderr,
                 "%s: 另一个 Reelvane 已在程序目录 %s 中运行，同一目录只能运行一个副本。\n"
                 "请先关闭它，或把程序复制到另一个目录再启动。\n",
                 programName, folder.c_str());
    std::exit(1);
}

} // namespace reelvane::app
