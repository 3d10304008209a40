#pragma once

#include <string>

// Where the program keeps its files: the folder of the executable, unless the per-user fallback
// replaced it.
namespace reelvane::config {

// The folder of the running executable (from /proc/self/exe), else the working folder, else "".
// Computed once and kept.
std::string GetExeDir();
std::string ConfigPath();   // program folder / config.yaml
std::string DatabasePath(); // program folder / data.db
std::string LogPath();      // program folder / reelvane.log

// Replaces the kept program folder (the per-user fallback; tests use it to isolate themselves).
void setExeDir(std::string dir);

// The per-user configuration folder: $APPDATA, else $XDG_CONFIG_HOME, else ~/.config; "" if none.
std::string userConfigDir();

} // namespace reelvane::config
