// Revealing items in the file manager, with the desktop calls recorded instead of made.

#include "platform/file_manager.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace reelvane;
using namespace reelvane::testutil;
namespace fs = std::filesystem;

namespace {

// Takes the place of the desktop: each call appends its address to a list, so a test can tell
// which of the two calls ran and with what.
struct Recorder {
    std::vector<std::string> opened, shown;
    bool showFails = false;

    // Both lambdas hold `this`, so the Recorder has to outlive the calls it hands out. Their order
    // in the braces matters: opening a folder comes first, showing an item second.
    platform::DesktopCalls calls() {
        return {[this](const std::string& uri) -> Status {
                    opened.push_back(uri);
                    return {};
                },
                [this](const std::string& uri) -> Status {
                    shown.push_back(uri);
                    // Recorded before it fails, so a refused call still leaves its address in
                    // `shown`.
                    if (showFails)
                        return fail("no file manager on the bus");
                    return {};
                }};
    }
};

// Adds the scheme and encodes nothing, so it fits only paths that need no escaping.
std::string uriOf(const fs::path& p) {
    return "file://" + p.string();
}

} // namespace

TEST(FileManager, AFolderIsOpenedAndNothingIsShown) {
    TempDir dir;
    fs::create_directories(dir / "videos");
    // Three spellings of one folder: plain, with a trailing slash, and with `..` and `.` inside.
    // All must end in the same address, without the slash.
    for (const auto& path : {(dir / "videos").string(), (dir / "videos/").string(),
                             (dir / "videos/../videos/.").string()}) {
        Recorder r;
        ASSERT_TRUE(platform::revealInFileManager(path, r.calls())) << path;
        EXPECT_EQ(r.opened, std::vector<std::string>{uriOf(dir / "videos")}) << path;
        EXPECT_TRUE(r.shown.empty());
    }
}

TEST(FileManager, AFileIsShownSelectedNeverOpened) {
    TempDir dir;
    writeFile(dir / "clip.mp4", "x");
    Recorder r;
    ASSERT_TRUE(platform::revealInFileManager((dir / "clip.mp4").string(), r.calls()));
    EXPECT_EQ(r.shown, std::vector<std::string>{uriOf(dir / "clip.mp4")});
    EXPECT_TRUE(r.opened.empty());
}

TEST(FileManager, WithoutAFileManagerTheParentFolderIsOpened) {
    TempDir dir;
    writeFile(dir / "run.sh", "#!/bin/sh\n");
    Recorder r;
    // With showing refused, opening the parent has to turn the whole call into a success.
    r.showFails = true;
    ASSERT_TRUE(platform::revealInFileManager((dir / "run.sh").string(), r.calls()));
    EXPECT_EQ(r.opened, std::vector<std::string>{uriOf(dir.path())});
}

TEST(FileManager, NothingButAFolderEverReachesTheDefaultHandler) {
    TempDir dir;
    writeFile(dir / "notes.txt", "x");
    Recorder r;
    r.showFails = true;
    // The parent is a file, and a missing parent is no folder either.
    for (const auto& path :
         {(dir / "notes.txt/inner").string(), (dir / "gone/clip.mp4").string()}) {
        auto st = platform::revealInFileManager(path, r.calls());
        // With no folder to fall back on, the caller gets the error of the refused show call.
        ASSERT_FALSE(st) << path;
        EXPECT_EQ(st.error().text, "no file manager on the bus");
    }
    EXPECT_TRUE(r.opened.empty());

    auto failed = r.calls();
    // A folder has no second way: when opening it fails, that error is the result.
    failed.openFolder = [](const std::string&) -> Status { return fail("no handler"); };
    fs::create_directories(dir / "d");
    auto st = platform::revealInFileManager((dir / "d").string(), failed);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text, "no handler");
}

TEST(FileManager, AddressesAreAbsoluteAndEncoded) {
    TempDir dir;
    fs::create_directories(dir / "my clips");
    writeFile(dir / "my clips/视频#1.mp4", "x");
    const auto cwd = fs::current_path();
    fs::current_path(dir.path());
    Recorder r;
    auto st = platform::revealInFileManager("./my clips/视频#1.mp4", r.calls());
    // Restored before the assertion, because a failing ASSERT leaves the test at once and later
    // tests would start in the temporary folder.
    fs::current_path(cwd);
    ASSERT_TRUE(st);
    // The space becomes %20, each UTF-8 byte of 视频 its own escape, and `#` becomes %23, as a bare
    // one would start a fragment. Slashes stay.
    EXPECT_EQ(r.shown, std::vector<std::string>{uriOf(dir.path()) +
                                                "/my%20clips/%E8%A7%86%E9%A2%91%231.mp4"});
}

TEST(FileManager, APathWithANulByteIsRefused) {
    TempDir dir;
    Recorder r;
    // The length is given because a plain C string would end at the NUL and add nothing to the
    // path.
    EXPECT_FALSE(platform::revealInFileManager(dir.str() + std::string("\0/x", 3), r.calls()));
    EXPECT_TRUE(r.opened.empty() && r.shown.empty());
}
