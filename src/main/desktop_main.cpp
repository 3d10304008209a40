// reelvane: the desktop program, the same start-up as reelvane-server followed by a window.
// `--demo` runs it against the bundled mock gateway.

#include "desktop/desktop_program.h"
#include "main/start_options.h"

#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    const auto options = reelvane::entry::readCommandLine("reelvane", argc, argv);
    if (!options)
        return 2;
    if (!reelvane::entry::settleProgramFolder("reelvane", *options))
        return 1;
    // The window's class names the program whatever the executable is called, so the menu entry
    // (StartupWMClass) finds its window.
    g_set_prgname("reelvane");
    gdk_set_program_class("reelvane");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("reelvane: 没有可用的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY，或无法连接），"
                   "无法打开窗口。\n"
                   "没有桌面时请运行 reelvane-server，再用浏览器打开它给出的地址。\n",
                   stderr);
        return 1;
    }
    return reelvane::desktop::runDesktopProgram(reelvane::entry::startOptionsFor(*options));
}
