#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The test's view of the virtual display: which top-level windows are shown, closing one the way
// a window manager does, and a picture of the whole screen.
namespace reelvane::testutil::x11 {

// Titles (_NET_WM_NAME) of the mapped top-level windows.
std::vector<std::string> shownWindowTitles();
// Sends WM_DELETE_WINDOW to every mapped top-level window titled `title`; false if none.
bool closeWindowTitled(const std::string& title);
// Saves the screen as a PNG.
bool saveScreenshot(const std::filesystem::path& file);

} // namespace reelvane::testutil::x11
