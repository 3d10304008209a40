/*
 * Checks how folder settings become absolute paths and where the program keeps its files. The
 * config, database and log paths are derived from the program folder, so moving that folder with
 * setExeDir() or tryFallbackLocation() moves them too. Tests that move it use ProgramFolderTest,
 * which puts it back.
 */
#include "config/config.h"
#include "config/paths.h"

#include "program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace reelvane::config;

TEST(ConfigPaths, ToAbsPath) {
    // Each row is base, path, expected result. A relative path is joined to the base and then
    // normalised: /prog with a/../../b goes to /prog/a, back to /prog, up to / and ends as /b, and
    // any further .. at the root is dropped. A backslash counts as a separator. A relative base is
    // not made absolute, so rel with ../../x gives ../x.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/prog", "/srv/clips", "/srv/clips"},
        {"/prog", "/srv/../clips/", "/srv/../clips/"}, // absolute: left as written
        {"/prog", "clips", "/prog/clips"},
        {"/prog", "./clips", "/prog/clips"},
        {"/prog", ".\\clips", "/prog/clips"},
        {"/prog", "./data/videos", "/prog/data/videos"},
        {"/prog", "data//videos/./", "/prog/data/videos"},
        {"/prog", "../shared/x", "/shared/x"},
        {"/prog", "../../../x", "/x"},
        {"/prog", "a/../../b", "/b"},
        {"/prog", ".", "/prog"},
        {"/prog", "./", "/prog"},
        {"/prog", "..", "/"},
        {"/prog", ".hidden", "/prog/.hidden"},
        {"/prog", "", "/prog"},
        {"/prog/", "", "/prog"},
        {"/a/./b/../prog", "x", "/a/prog/x"},
        {"rel", "x", "rel/x"},
        {"rel", "../../x", "../x"},
    };
    for (const auto& [base, path, want] : cases)
        EXPECT_EQ(toAbsPath(base, path), want) << base << " + " << path;
}

TEST_F(ProgramFolderTest, FilePathsFollowTheProgramFolder) {
    setExeDir("/opt/reelvane");
    EXPECT_EQ(ConfigPath(), "/opt/reelvane/config.yaml");
    EXPECT_EQ(DatabasePath(), "/opt/reelvane/data.db");
    EXPECT_EQ(LogPath(), "/opt/reelvane/reelvane.log");

    Config cfg = DefaultConfig();
    // An absolute folder is left alone while the two relative ones are placed below the program
    // folder.
    cfg.ImageDir = "/mnt/images";
    ensureAbsolutePaths(cfg);
    EXPECT_EQ(cfg.VideoDir, "/opt/reelvane/data/videos");
    EXPECT_EQ(cfg.ThumbDir, "/opt/reelvane/data/thumbnails");
    EXPECT_EQ(cfg.ImageDir, "/mnt/images");
}

// Every test that moves the program folder puts it back (ProgramFolderTest).
TEST(ConfigPaths, ProgramFolderIsTheExecutablesFolder) {
    EXPECT_EQ(GetExeDir(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(ProgramFolderTest, UserConfigFolderPrefersAppDataThenXdgThenHome) {
    // Columns are APPDATA, XDG_CONFIG_HOME, HOME and the expected folder. An empty variable counts
    // as unset, a relative XDG_CONFIG_HOME is passed over, and with nothing set the answer is an
    // empty text.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"/ad", "/xdg", "/home/u", "/ad"},
        {"", "/xdg", "/home/u", "/xdg"},
        {nullptr, "relative", "/home/u", "/home/u/.config"},
        {nullptr, nullptr, "/home/u", "/home/u/.config"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& [appData, xdg, home, want] : cases) {
        setUserFolders(appData, xdg, home);
        EXPECT_EQ(userConfigDir(), want);
    }
}

TEST_F(ProgramFolderTest, FallbackPointsEverythingAtTheUserFolder) {
    setUserFolders("/users/u/AppData", nullptr, nullptr);
    Config cfg = DefaultConfig();
    tryFallbackLocation(cfg);
    EXPECT_EQ(cfg.VideoDir, "/users/u/AppData/reelvane/data/videos");
    EXPECT_EQ(cfg.ThumbDir, "/users/u/AppData/reelvane/data/thumbnails");
    EXPECT_EQ(cfg.ImageDir, "/users/u/AppData/reelvane/data/images");
    EXPECT_EQ(GetExeDir(), "/users/u/AppData/reelvane");
    EXPECT_EQ(DatabasePath(), "/users/u/AppData/reelvane/data.db");
    // The fallback changes paths only and creates no folder.
    EXPECT_FALSE(std::filesystem::exists("/users/u/AppData"));
}

TEST_F(ProgramFolderTest, FallbackWithoutAUserFolderChangesNothing) {
    setUserFolders(nullptr, nullptr, nullptr);
    Config cfg = DefaultConfig();
    tryFallbackLocation(cfg);
    EXPECT_EQ(cfg, DefaultConfig());
    EXPECT_EQ(GetExeDir(), tmp.str());
}
