#pragma once

#include "support/error.h"

#include <string>
#include <string_view>

// Where the program keeps its files: the folder of the executable, unless --folder chose another,
// the executable sits in a folder it cannot write (an installed copy), or the per-user fallback
// replaced it.
namespace reelvane::config {

// Why the program folder of a run is the one it is.
enum class FolderSource { Executable, CommandLine, UserData };

struct ProgramFolder {
    std::string path;
    FolderSource source = FolderSource::Executable;
};

// The program folder for a run: `chosen` (from --folder, made absolute) when given; else the
// executable's folder when it is writable and not a system folder; else
// $XDG_DATA_HOME/reelvane (default ~/.local/share/reelvane), when there is a home to put it in.
ProgramFolder programFolderFor(std::string_view chosen, const std::string& exeDir);

// Chooses the program folder for this run (see programFolderFor), creates it and keeps it.
Result<ProgramFolder> useProgramFolder(std::string_view chosen);

// How this run's program folder was chosen (the executable's folder until useProgramFolder ran).
FolderSource programFolderSource();

// What the log says about where the folder came from.
std::string_view describe(FolderSource source);

// The per-user data folder: $XDG_DATA_HOME when absolute, else ~/.local/share; "" if none.
std::string userDataDir();

// The folder of the running executable (from /proc/self/exe), else the working folder, else "".
// Computed once and kept.
std::string GetExeDir();
std::string ConfigPath();   // program folder / config.yaml
std::string DatabasePath(); // program folder / data.db
std::string LogPath();      // program folder / reelvane.log

// Replaces the kept program folder, taken as the executable's own (the per-user fallback; tests use
// it to isolate themselves).
void setExeDir(std::string dir);

// The per-user configuration folder: $APPDATA, else $XDG_CONFIG_HOME, else ~/.config; "" if none.
std::string userConfigDir();

} // namespace reelvane::config
