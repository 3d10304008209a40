/*
 * Decides which folder holds the program's own files and derives the settings, database and log
 * paths from it. useProgramFolder chooses, creates and records the folder; without it, GetExeDir
 * falls back to the executable's folder on first use. The choice lives in keptExeDir and
 * keptSource, both guarded by exeDirMutex. Paths are built anew at each call, so a later setExeDir
 * affects only paths asked for after it, and the folder should be settled before files are opened.
 */
#include "config/paths.h"

#include "config/file_ops.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace reelvane::config {

namespace {

std::mutex exeDirMutex;
// Unset until the first lookup or setExeDir. An empty string counts as set, so a failed lookup is
// not repeated.
std::optional<std::string> keptExeDir;
FolderSource keptSource = FolderSource::Executable;

// /proc/self/exe is Linux's link to the running executable; the working folder is the fallback,
// and "" means neither could be found. The error_code overloads keep a failed lookup from
// throwing.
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

// With no known folder the bare name is returned, which resolves against the working folder.
std::string inExeDir(const char* name) {
    auto dir = GetExeDir();
    if (dir.empty())
        return name;
    return (std::filesystem::path(dir) / name).string();
}

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// "/usr/" also covers folders such as /usr/local/bin. The other two have no closing slash because
// the executable's folder arrives without one.
bool isSystemFolder(const std::string& dir) {
    // Run by root, an installed copy could write beside itself; it still must not.
    for (std::string_view prefix : {"/usr/", "/bin", "/sbin"}) {
        if (dir.starts_with(prefix))
            return true;
    }
    return false;
}

} // namespace

// Only picks a folder and creates nothing. The order is the chosen folder, then the executable's
// folder if it is writable and not a system one, then "reelvane" under the user's data folder.
// Without a data folder it returns the executable's folder even if that is not writable.
ProgramFolder programFolderFor(std::string_view chosen, const std::string& exeDir) {
    if (!chosen.empty()) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(std::filesystem::path(chosen), ec);
        std::string path = ec ? std::string(chosen) : absolute.lexically_normal().string();
        // Normalizing keeps a closing slash: "out/" started from /home gives "/home/out/", cut to
        // "/home/out". The root "/" stays whole.
        if (path.size() > 1 && path.ends_with('/'))
            path.pop_back();
        return {std::move(path), FolderSource::CommandLine};
    }
    if (!exeDir.empty() && !isSystemFolder(exeDir) && ::access(exeDir.c_str(), W_OK) == 0)
        return {exeDir, FolderSource::Executable};
    const std::string data = userDataDir();
    if (data.empty())
        return {exeDir, FolderSource::Executable};
    return {(std::filesystem::path(data) / "reelvane").string(), FolderSource::UserData};
}

Result<ProgramFolder> useProgramFolder(std::string_view chosen) {
    auto folder = programFolderFor(chosen, findExeDir());
    // The executable's folder is used as it is; the other two may not exist yet. If creating one
    // fails, the function returns before the kept folder changes.
    if (folder.source != FolderSource::Executable) {
        TRY(mkdirAll(folder.path, 0755));
    }
    // This call has to come before the lock and the assignment below: setExeDir takes the same
    // non-recursive mutex, so calling it under the lock would deadlock, and it resets keptSource
    // to Executable, which would wipe out the real source.
    setExeDir(folder.path);
    std::lock_guard lock(exeDirMutex);
    keptSource = folder.source;
    return folder;
}

FolderSource programFolderSource() {
    std::lock_guard lock(exeDirMutex);
    return keptSource;
}

std::string_view describe(FolderSource source) {
    switch (source) {
    case FolderSource::CommandLine:
        return "--folder";
    case FolderSource::UserData:
        return "用户数据目录（可执行文件所在目录不可写）";
    case FolderSource::Executable:
        break;
    }
    return "可执行文件所在目录";
}

std::string userDataDir() {
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and $HOME/.local/share is used
    // instead.
    if (auto xdg = envOrEmpty("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return xdg;
    if (auto home = envOrEmpty("HOME"); !home.empty())
        return (std::filesystem::path(home) / ".local" / "share").string();
    return {};
}

std::string GetExeDir() {
    std::lock_guard lock(exeDirMutex);
    // The lookup runs under the lock, so threads arriving together get the same folder.
    if (!keptExeDir)
        keptExeDir = findExeDir();
    return *keptExeDir;
}

void setExeDir(std::string dir) {
    std::lock_guard lock(exeDirMutex);
    keptExeDir = std::move(dir);
    // A folder set directly counts as the executable's own; useProgramFolder records a different
    // source afterwards. After tryFallbackLocation, programFolderSource() therefore reports
    // Executable.
    keptSource = FolderSource::Executable;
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
    // APPDATA comes first and is taken as it stands, without the check for an absolute path that
    // XDG_CONFIG_HOME gets. An empty result makes tryFallbackLocation leave the settings
    // unchanged.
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
