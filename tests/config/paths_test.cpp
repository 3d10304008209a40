/*
 * Checks how the program decides which folder its files live in and how paths are derived from it.
 * Most of this is text work on paths: toAbsPath cleans and joins them, and the config, database
 * and log paths follow GetExeDir. programFolderFor only picks a folder, while useProgramFolder
 * also creates it and makes it current for the process. Because that choice and the user folders
 * are shared state, the tests that change them run on the ProgramFolderTest fixture.
 */
#include "config/config.h"
#include "config/paths.h"

#include "program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace reelvane::config;

TEST(ConfigPaths, ToAbsPath) {
    // Each row is base, path, result. Relative paths are joined and cleaned as text: in "/prog"
    // plus "a/../../b" the first ".." cancels "a", the second removes "prog", and "/b" is left.
    // Extra ".." stop at the root, but with a relative base they remain, so "rel" plus "../../x"
    // gives "../x". A leading ".\" is read like "./".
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
    // The folder need not exist, since these calls only build paths.
    setExeDir("/opt/reelvane");
    EXPECT_EQ(ConfigPath(), "/opt/reelvane/config.yaml");
    EXPECT_EQ(DatabasePath(), "/opt/reelvane/data.db");
    EXPECT_EQ(LogPath(), "/opt/reelvane/reelvane.log");

    Config cfg = DefaultConfig();
    cfg.ImageDir = "/mnt/images";
    ensureAbsolutePaths(cfg);
    EXPECT_EQ(cfg.VideoDir, "/opt/reelvane/data/videos");
    EXPECT_EQ(cfg.ThumbDir, "/opt/reelvane/data/thumbnails");
    EXPECT_EQ(cfg.ImageDir, "/mnt/images");
}

// Every test that moves the program folder puts it back (ProgramFolderTest).
TEST(ConfigPaths, ProgramFolderIsTheExecutablesFolder) {
    // /proc/self/exe is a link to the running test binary. This test does without the fixture so
    // that it sees the folder the process started with.
    EXPECT_EQ(GetExeDir(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(ProgramFolderTest, UserConfigFolderPrefersAppDataThenXdgThenHome) {
    // A null stands for an unset variable, and an empty one is skipped the same way. A relative
    // XDG path is ignored in favour of the home folder, which gets "/.config" added. With nothing
    // set the result is empty.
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
    // One call changes both the given config and the program folder of the process, which is why
    // DatabasePath moves too.
    tryFallbackLocation(cfg);
    EXPECT_EQ(cfg.VideoDir, "/users/u/AppData/reelvane/data/videos");
    EXPECT_EQ(cfg.ThumbDir, "/users/u/AppData/reelvane/data/thumbnails");
    EXPECT_EQ(cfg.ImageDir, "/users/u/AppData/reelvane/data/images");
    EXPECT_EQ(GetExeDir(), "/users/u/AppData/reelvane");
    EXPECT_EQ(DatabasePath(), "/users/u/AppData/reelvane/data.db");
    EXPECT_FALSE(std::filesystem::exists("/users/u/AppData"));
}

TEST_F(ProgramFolderTest, FallbackWithoutAUserFolderChangesNothing) {
    setUserFolders(nullptr, nullptr, nullptr);
    Config cfg = DefaultConfig();
    tryFallbackLocation(cfg);
    // An empty user folder must not be used as a base, or the paths would end up directly under
    // "/reelvane".
    EXPECT_EQ(cfg, DefaultConfig());
    EXPECT_EQ(GetExeDir(), tmp.str());
}

TEST_F(ProgramFolderTest, InstalledCopiesKeepTheirFilesInTheUserDataFolder) {
    ::setenv("HOME", "/home/u", 1);
    ::unsetenv("XDG_DATA_HOME");
    const std::string writable = tmp.str();
    struct Case {
        const char* xdgData;
        std::string chosen, exeDir, want;
        FolderSource source;
    };
    // A folder chosen on the command line wins even when the executable's folder is writable, and
    // it is cleaned: "/srv/reel/" loses its slash. Next comes a writable executable's folder, then
    // the user data folder. A relative XDG_DATA_HOME is ignored.
    const Case cases[] = {
        {nullptr, "", writable, writable, FolderSource::Executable},
        {nullptr, "", "/usr/bin", "/home/u/.local/share/reelvane", FolderSource::UserData},
        {"/xdg/data", "", "/usr/local/bin", "/xdg/data/reelvane", FolderSource::UserData},
        {"relative", "", "/usr/bin", "/home/u/.local/share/reelvane", FolderSource::UserData},
        {"/xdg/data", "/srv/reel/", "/usr/bin", "/srv/reel", FolderSource::CommandLine},
        {nullptr, "/srv/a/../reel", writable, "/srv/reel", FolderSource::CommandLine},
    };
    for (const auto& c : cases) {
        // A null has to unset the variable, or the value of the previous row would still apply.
        if (c.xdgData)
            ::setenv("XDG_DATA_HOME", c.xdgData, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        const auto folder = programFolderFor(c.chosen, c.exeDir);
        EXPECT_EQ(folder.path, c.want) << c.chosen << " " << c.exeDir;
        EXPECT_EQ(folder.source, c.source) << c.chosen << " " << c.exeDir;
    }

    // A relative --folder is taken from the working folder.
    const auto relative = programFolderFor("here", writable);
    EXPECT_EQ(relative.path, (std::filesystem::current_path() / "here").string());

    // Without any home there is nowhere else to go.
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    // The executable's folder is returned as the last resort, although it was passed over for the
    // user data folder above.
    EXPECT_EQ(programFolderFor("", "/usr/bin").path, "/usr/bin");
}

TEST_F(ProgramFolderTest, AFolderItCannotWriteSendsItToTheUserDataFolder) {
    // Root is not held back by the 0555 mode set below, so the folder would count as writable and
    // the check would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    const auto readOnly = tmp / "ro";
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(programFolderFor("", readOnly.string()).path, "/xdg/data/reelvane");
    ::chmod(readOnly.c_str(), 0755);
}

TEST_F(ProgramFolderTest, UsingAFolderCreatesItAndMovesEveryPath) {
    const auto chosen = tmp / "a" / "b";
    // Missing parents are created as well: neither "a" nor "b" exists before this call.
    const auto folder = useProgramFolder(chosen.string());
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_TRUE(std::filesystem::is_directory(chosen));
    EXPECT_EQ(GetExeDir(), chosen.string());
    EXPECT_EQ(ConfigPath(), (chosen / "config.yaml").string());
    EXPECT_EQ(programFolderSource(), FolderSource::CommandLine);

    // A file in the way: the folder cannot be made.
    const auto blocked = tmp / "file";
    // A regular file as a parent blocks the creation for any user, root included.
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(useProgramFolder((blocked / "sub").string()));
}
