#include "config/config.h"
#include "config/file_ops.h"
#include "config/paths.h"
#include "support/atomic_file.h"
#include "support/logger.h"

#include <cerrno>
#include <filesystem>

namespace reelvane::config {

namespace {

constexpr mode_t kFolderMode = 0755;
// The file holds the gateway keys.
constexpr mode_t kConfigFileMode = 0600;

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

Result<Config> Load() {
    Config cfg = DefaultConfig();
    const std::string path = ConfigPath();
    // Left by a save that was killed halfway; they may hold the gateway keys.
    if (const int removed = removeStaleTemporaries(path); removed > 0)
        log::info("已删除残留的临时配置文件", {{"count", removed}});

    auto text = readWholeFile(path);
    if (!text) {
        // ENOTDIR: a part of the program folder's path is a file, so there is no settings file.
        const bool missing = text.error().errnum == ENOENT || text.error().errnum == ENOTDIR;
        if (!missing)
            return fail(text.error().error);
        // First run: the folder settings keep their relative form, used from the working folder
        // as they always were beside the executable. A program folder of its own (an installed
        // copy, or --folder) is started from anywhere: its data folders live inside it from the
        // first run on, as they do on every later one.
        if (!cfg.Save())
            tryFallbackLocation(cfg);
        else if (programFolderSource() != FolderSource::Executable)
            ensureAbsolutePaths(cfg);
        return cfg;
    }

    auto parsed = fromYaml(*text);
    if (!parsed)
        return parsed;
    ensureAbsolutePaths(*parsed);
    return parsed;
}

Status Config::Save() const {
    const std::string path = ConfigPath();
    if (auto folder = folderOf(path); !folder.empty()) {
        TRY(mkdirAll(folder, kFolderMode));
    }
    return replaceFile(path, toYaml(*this), kConfigFileMode);
}

Status Config::EnsureDirectories() const {
    for (const std::string* dir : {&VideoDir, &ThumbDir, &ImageDir}) {
        TRY(mkdirAll(*dir, kFolderMode));
    }
    return {};
}

void tryFallbackLocation(Config& cfg) {
    const std::string userDir = userConfigDir();
    if (userDir.empty())
        return;
    const std::filesystem::path base = std::filesystem::path(userDir) / "reelvane";
    cfg.VideoDir = (base / "data" / "videos").string();
    cfg.ThumbDir = (base / "data" / "thumbnails").string();
    cfg.ImageDir = (base / "data" / "images").string();
    setExeDir(base.string());
}

} // namespace reelvane::config
