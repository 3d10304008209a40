/*
 * Finds the program folder on first need, keeps it under a mutex, and builds the settings,
 * database and log paths from it. Each path is built anew per call, so replacing the kept folder
 * affects later calls but not strings already handed out. The per-user folder comes from
 * environment variables alone and leaves the kept folder untouched.
 */
#include "config/paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace reelvane::config {

namespace {

std::mutex exeDirMutex;
// No value means not looked up yet; a kept "" is a finished result and is not searched for again.
std::optional<std::string> keptExeDir;

std::string findExeDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty())
        return exe.parent_path().string();
    auto cwd = std::filesystem::current_path(ec);
    if (!ec)
        return cwd.string();
    return {};
}

std::string inExeDir(const char* name) {
    auto dir = GetExeDir();
    // Without a folder the bare name is returned, which resolves against the working folder.
    if (dir.empty())
        return name;
    return (std::filesystem::path(dir) / name).string();
}

std::string envOrEmpty(const char* name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string GetExeDir() {
    std::lock_guard lock(exeDirMutex);
    if (!keptExeDir)
        keptExeDir = findExeDir();
    return *keptExeDir;
}

void setExeDir(std::string dir) {
    std::lock_guard lock(exeDirMutex);
    keptExeDir = std::move(dir);
}

std::string ConfigPath() {
    return inExeDir("config.yaml");
}
std::string DatabasePath() {
    return inExeDir("data.db");
}
std::string LogPath() {
    return inExeDir("reelvane.log");
}

std::string userConfigDir() {
    if (auto appData = envOrEmpty("APPDATA"); !appData.empty())
        return appData;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (auto xdg = envOrEmpty("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/')
        return xdg;
    if (auto home = envOrEmpty("HOME"); !home.empty())
        return (std::filesystem::path(home) / ".config").string();
    return {};
}

} // namespace reelvane::config
