/*
 * Checks how the configuration is written to and read from config.yaml in a real temporary program
 * folder. Load writes the defaults when there is no file, and otherwise reads the file and makes
 * the data folders absolute. Save replaces the file and creates the folders above it. The program
 * folder is state shared by the whole process, which setExeDir, useProgramFolder and the fallback
 * inside Load all move, so the order of calls in a test matters. The helpers look at modes and
 * folder entries, because permissions and leftover files are part of what is checked.
 */
#include "config/config.h"
#include "config/paths.h"

#include "program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace reelvane::config;
using reelvane::testutil::readFile;
using reelvane::testutil::writeFile;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky. If stat failed, the result is 0.
    return st.st_mode & 07777;
}

std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::ranges::sort(names);
    return names;
}

// The umask belongs to the whole process and cuts bits from each new file or folder: 0777 under
// 022 becomes 0755. The destructor puts the old mask back even when an ASSERT leaves the test
// early.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

using ConfigFile = ProgramFolderTest;

TEST_F(ConfigFile, FirstLoadWritesTheDefaultsAndKeepsRelativeFolders) {
    auto cfg = Load();
    ASSERT_TRUE(cfg.has_value()) << cfg.error().text;
    EXPECT_EQ(*cfg, DefaultConfig());
    // A first run in the default program folder returns the relative form. Once the file exists,
    // Load returns absolute folders, as the round trip below shows.
    EXPECT_EQ(cfg->VideoDir, "./data/videos");

    const auto file = tmp / "config.yaml";
    EXPECT_EQ(readFile(file), toYaml(DefaultConfig()));
    EXPECT_EQ(modeOf(file), 0600u);
    // The exact list shows two things: no temporary file is left over, and Load has not created
    // the data folders.
    EXPECT_EQ(entriesOf(tmp.path()), std::vector<std::string>{"config.yaml"});
}

// An installed copy starts from whatever folder the desktop gives it: its first run must not
// scatter data folders there.
TEST_F(ConfigFile, FirstLoadInAFolderOfItsOwnKeepsTheDataFoldersInside) {
    const auto chosen = tmp / "own";
    ASSERT_TRUE(useProgramFolder(chosen.string()));
    auto cfg = Load();
    ASSERT_TRUE(cfg.has_value()) << cfg.error().text;
    // In a folder chosen explicitly, even the first Load returns absolute paths, unlike the
    // default case above.
    EXPECT_EQ(cfg->VideoDir, (chosen / "data" / "videos").string());
    EXPECT_EQ(cfg->ImageDir, (chosen / "data" / "images").string());
    EXPECT_EQ(readFile(chosen / "config.yaml"), toYaml(DefaultConfig()))
        << "the file keeps the relative form, so the folder can be moved";
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameRecordWithAbsoluteFolders) {
    Config saved = DefaultConfig();
    saved.MKey = "sk-m";
    saved.ServerPort = 9191;
    saved.VideoDir = "clips";
    // An unset Header has to come back unset, not filled in from the defaults.
    saved.Header.reset();
    (*saved.Providers)["sora2m"].Enabled = false;
    saved.AllowedOrigins = {"http://localhost:5173"};
    ASSERT_TRUE(saved.Save());
    EXPECT_EQ(readFile(tmp / "config.yaml"), toYaml(saved));

    auto loaded = Load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
    // Only the folders differ after the round trip: "clips" becomes tmp/clips, and the two default
    // folders also move under tmp. The file itself keeps what was saved.
    Config want = saved;
    want.VideoDir = tmp.str() + "/clips";
    want.ThumbDir = tmp.str() + "/data/thumbnails";
    want.ImageDir = tmp.str() + "/data/images";
    EXPECT_EQ(*loaded, want);
}

TEST_F(ConfigFile, SaveReplacesTheFileWithModeOwnerOnlyAndLeavesNoTemporaryFile) {
    const auto file = tmp / "config.yaml";
    // The old file has an unknown key and, below, a wider mode. Neither may survive: Save writes
    // the whole file anew and does not take over the old 0644.
    writeFile(file, "server_port: 1\nsomething: else\n");
    ::chmod(file.c_str(), 0644);

    ASSERT_TRUE(DefaultConfig().Save());
    EXPECT_EQ(readFile(file), toYaml(DefaultConfig()));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entriesOf(tmp.path()), std::vector<std::string>{"config.yaml"});
}

TEST_F(ConfigFile, SaveCreatesMissingParentFolders) {
    ScopedUmask mask(022);
    const auto prog = tmp / "a" / "b";
    // This only sets the path. Neither "a" nor "a/b" exists until Save makes them.
    setExeDir(prog.string());
    ASSERT_TRUE(DefaultConfig().Save());
    EXPECT_TRUE(fs::is_regular_file(prog / "config.yaml"));
    EXPECT_EQ(modeOf(tmp / "a"), 0755u);
    EXPECT_EQ(modeOf(prog), 0755u);
}

TEST_F(ConfigFile, OnlyServerPortInTheFile) {
    writeFile(tmp / "config.yaml", "server_port: 9090\n");
    auto cfg = Load();
    ASSERT_TRUE(cfg.has_value()) << cfg.error().text;
    // Keys missing from the file take their default values, and the default folders are made
    // absolute because this is not a first run.
    Config want = DefaultConfig();
    want.ServerPort = 9090;
    want.VideoDir = tmp.str() + "/data/videos";
    want.ThumbDir = tmp.str() + "/data/thumbnails";
    want.ImageDir = tmp.str() + "/data/images";
    EXPECT_EQ(*cfg, want);
    // Reading never rewrites the file.
    EXPECT_EQ(readFile(tmp / "config.yaml"), "server_port: 9090\n");
}

TEST_F(ConfigFile, LoadRemovesTemporaryFilesLeftByAKilledSave) {
    // A name matches when "config.yaml.tmp-" is followed by exactly six letters or digits. Below,
    // three and seven characters, a dot among the six, and another base name all fail to match.
    writeFile(tmp / "config.yaml", "m_key: kept\n");
    for (const char* name : {"config.yaml.tmp-a1B2c3", "config.yaml.tmp-ZZZZZZ"})
        writeFile(tmp / name, "m_key: secret\n");
    // Near misses, and a folder of a matching name, are not ours.
    const std::vector<std::string> others = {"config.yaml.tmp-abc", "config.yaml.tmp-abcdefg",
                                             "config.yaml.tmp-ab.def", "other.yaml.tmp-a1B2c3",
                                             "xconfig.yaml.tmp-a1B2c3"};
    for (const auto& name : others)
        writeFile(tmp / name, "");
    fs::create_directory(tmp / "config.yaml.tmp-dir123");

    auto cfg = Load();
    ASSERT_TRUE(cfg.has_value()) << cfg.error().text;
    // The value comes from the real file; the leftovers held a different one and are removed
    // without being read as configuration.
    EXPECT_EQ(cfg->MKey, "kept");
    auto want = others;
    want.insert(want.end(), {"config.yaml", "config.yaml.tmp-dir123"});
    std::ranges::sort(want);
    EXPECT_EQ(entriesOf(tmp.path()), want);
}

TEST_F(ConfigFile, BrokenFileFailsWithTheParserTextAndIsLeftAlone) {
    const std::string broken = "server_port: 8080\n\tpoll_interval_sec: 5\n";
    writeFile(tmp / "config.yaml", broken);
    auto cfg = Load();
    ASSERT_FALSE(cfg.has_value());
    EXPECT_EQ(cfg.error().text,
              "yaml-cpp: error at line 2, column 1: illegal tab when looking for indentation");
    // A file that cannot be parsed is not replaced by defaults, so the user can still repair it.
    EXPECT_EQ(readFile(tmp / "config.yaml"), broken);
}

TEST_F(ConfigFile, UnreadableFileIsAnErrorNotAFirstRun) {
    // A folder in the file's place makes the read fail even for root, which permission bits would
    // not. Only a missing file counts as a first run; treating this error as one would try to
    // write defaults over it.
    fs::create_directory(tmp / "config.yaml");
    auto cfg = Load();
    ASSERT_FALSE(cfg.has_value());
    EXPECT_EQ(cfg.error().text, "read " + (tmp / "config.yaml").string() + ": Is a directory");
}

// The program folder cannot be created (a file sits where a folder is needed), so the defaults
// go to the per-user folder, which is not created until something is saved there.
TEST_F(ConfigFile, UnwritableProgramFolderFallsBackToTheUserFolder) {
    writeFile(tmp / "afile", "");
    setExeDir((tmp / "afile" / "prog").string());
    const auto appData = tmp / "appdata";
    // The first argument wins over the second, so the XDG path must not show up in any result
    // below.
    setUserFolders(appData.c_str(), "/xdg-not-used", nullptr);
    const auto base = appData / "reelvane";

    auto cfg = Load();
    ASSERT_TRUE(cfg.has_value()) << cfg.error().text;
    EXPECT_EQ(cfg->VideoDir, (base / "data/videos").string());
    EXPECT_EQ(cfg->ThumbDir, (base / "data/thumbnails").string());
    EXPECT_EQ(cfg->ImageDir, (base / "data/images").string());
    // The fallback moves the program folder for the whole process, so ConfigPath follows it.
    EXPECT_EQ(GetExeDir(), base.string());
    EXPECT_EQ(ConfigPath(), (base / "config.yaml").string());
    EXPECT_FALSE(fs::exists(appData));

    // A later Load in the same process works in the user folder and writes the defaults there.
    auto again = Load();
    ASSERT_TRUE(again.has_value()) << again.error().text;
    // The user folder is now the program folder and still has no file, so this is a first run
    // again: the defaults come back in relative form and are written.
    EXPECT_EQ(*again, DefaultConfig());
    EXPECT_EQ(readFile(base / "config.yaml"), toYaml(DefaultConfig()));
}

TEST_F(ConfigFile, SaveFailureNamesTheBlockingPath) {
    writeFile(tmp / "afile", "");
    const auto prog = tmp / "afile" / "prog";
    setExeDir(prog.string());
    auto saved = DefaultConfig().Save();
    ASSERT_FALSE(saved.has_value());
    // The message names the file in the way, not the deeper folder that was asked for. Unlike
    // Load, Save reports the failure and does not move to the user folder.
    EXPECT_EQ(saved.error().text, "mkdir " + (tmp / "afile").string() + ": Not a directory");
}

TEST_F(ConfigFile, EnsureDirectoriesCreatesTheThreeFolders) {
    ScopedUmask mask(022);
    Config cfg = DefaultConfig();
    // Without this the relative defaults would be created under the working folder instead of tmp.
    ensureAbsolutePaths(cfg);
    fs::create_directories(tmp / "data" / "thumbnails"); // an existing folder is fine
    ASSERT_TRUE(cfg.EnsureDirectories());
    for (const char* dir : {"data/videos", "data/thumbnails", "data/images"})
        EXPECT_TRUE(fs::is_directory(tmp / dir)) << dir;
    EXPECT_EQ(modeOf(tmp / "data" / "videos"), 0755u);
    EXPECT_EQ(modeOf(tmp / "data"), 0755u);
}

TEST_F(ConfigFile, EnsureDirectoriesStopsAtTheFirstFailure) {
    writeFile(tmp / "afile", "");
    Config cfg = DefaultConfig();
    cfg.VideoDir = (tmp / "v").string();
    cfg.ThumbDir = (tmp / "afile" / "t").string();
    cfg.ImageDir = (tmp / "i").string();
    auto made = cfg.EnsureDirectories();
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().text, "mkdir " + (tmp / "afile").string() + ": Not a directory");
    // The folders are made in the order video, thumbnail, image. What was made before the failure
    // stays, and what comes after it is not attempted.
    EXPECT_TRUE(fs::is_directory(tmp / "v"));
    EXPECT_FALSE(fs::exists(tmp / "i"));

    // A path that exists is accepted only if it is a folder.
    cfg.ThumbDir = (tmp / "afile").string(); // a file where the folder should be
    cfg.ImageDir = "";
    ASSERT_FALSE(cfg.EnsureDirectories().has_value());
}
