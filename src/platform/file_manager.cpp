#include "platform/file_manager.h"

#include <gio/gio.h>

#include <filesystem>

namespace reelvane::platform {

namespace fs = std::filesystem;

namespace {

// Takes ownership of a GError and turns it into our error.
Error takeError(GError* err, const char* fallback) {
    Error e(err && err->message ? err->message : fallback);
    if (err)
        g_error_free(err);
    return e;
}

Status launchFolder(const std::string& folderUri) {
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(folderUri.c_str(), nullptr, &err))
        return fail(takeError(err, "无法打开文件夹"));
    return {};
}

Status showItemOverDBus(const std::string& itemUri) {
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus)
        return fail(takeError(err, "无法连接会话总线"));

    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", itemUri.c_str());
    constexpr int kTimeoutMs = 5000;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &err);
    g_object_unref(bus);
    if (!reply)
        return fail(takeError(err, "文件管理器无法显示该文件"));
    g_variant_unref(reply);
    return {};
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

DesktopCalls systemDesktopCalls() {
    return {launchFolder, showItemOverDBus};
}

std::string fileUri(const std::string& absolutePath) {
    GError* err = nullptr;
    gchar* uri = g_filename_to_uri(absolutePath.c_str(), nullptr, &err);
    if (!uri) {
        if (err)
            g_error_free(err);
        return "file://" + absolutePath;
    }
    std::string out(uri);
    g_free(uri);
    return out;
}

Status revealInFileManager(const std::string& path, const DesktopCalls& calls) {
    // The system calls would see only the part before a NUL: a different item than the one named.
    if (path.find('\0') != std::string::npos)
        return fail("文件路径无效");
    std::error_code ec;
    fs::path target = fs::absolute(path, ec);
    if (ec)
        return fail(ec.message());
    target = target.lexically_normal();
    if (target.has_relative_path() && !target.has_filename())
        target = target.parent_path(); // "dir/" names the folder itself

    if (isFolder(target))
        return calls.openFolder(fileUri(target.string()));

    auto shown = calls.showItem(fileUri(target.string()));
    if (shown)
        return {};
    // Only ever a folder goes to the default handler: a parent that is not one (or is missing)
    // would hand the desktop something else to open.
    const fs::path folder = target.parent_path();
    if (!isFolder(folder))
        return shown;
    return calls.openFolder(fileUri(folder.string()));
}

Status revealInFileManager(const std::string& path) {
    return revealInFileManager(path, systemDesktopCalls());
}

} // namespace reelvane::platform
