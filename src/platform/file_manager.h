#pragma once

#include "support/error.h"

#include <functional>
#include <string>

namespace reelvane::platform {

// The two desktop requests that revealing an item needs. The program uses the system's; tests put
// recorders in their place so that nothing is really opened.
struct DesktopCalls {
    // Opens a folder's file:// address with the desktop's default handler.
    std::function<Status(const std::string& folderUri)> openFolder;
    // Asks the file manager to show one item selected in its folder.
    std::function<Status(const std::string& itemUri)> showItem;
};

// GIO's default-handler launch and the D-Bus call org.freedesktop.FileManager1.ShowItems.
DesktopCalls systemDesktopCalls();

// Shows `path` in the desktop's file manager. A folder is opened; anything else is shown selected
// in its folder, and when the file manager cannot do that, its folder is opened instead. The item
// itself is never opened or run. A relative path counts from the working folder. Returns right
// after the request; the file manager's own failures are not seen.
Status revealInFileManager(const std::string& path, const DesktopCalls& calls);
Status revealInFileManager(const std::string& path);

// The file:// address of an absolute path, percent-encoded.
std::string fileUri(const std::string& absolutePath);

} // namespace reelvane::platform
