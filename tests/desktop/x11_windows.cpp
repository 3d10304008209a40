/*
 * Looks at and acts on the X display named by the environment, using Xlib for windows and GDK for
 * pictures. Listing and closing both walk the root window's children through forEachShown, so each
 * call sees the windows as they are at that moment. The only state kept between calls is the
 * connection in display(), whose first use also initialises GTK; saveScreenshot therefore calls it
 * before any GDK work.
 */
#include "x11_windows.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace reelvane::testutil::x11 {

namespace {

Display* display() {
    // Opened on first use and shared by later calls. A failed open is remembered too: null stays
    // null for the rest of the process.
    static Display* d = [] {
        gtk_init_check(nullptr, nullptr);
        return XOpenDisplay(nullptr);
    }();
    return d;
}

std::string titleOf(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    std::string title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title. A window without
    // the property, or with it in another type, yields an empty title.
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return title;
}

template <class Fn> void forEachShown(Fn fn) {
    Display* d = display();
    if (!d)
        return;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    // Lists only direct children of the root, from the bottom of the stacking order to the top,
    // which is also the order of the titles returned.
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable)
            fn(d, children[i], titleOf(d, children[i]));
    }
    if (children)
        XFree(children);
}

} // namespace

std::vector<std::string> shownWindowTitles() {
    std::vector<std::string> titles;
    forEachShown([&](Display*, Window, const std::string& t) { titles.push_back(t); });
    return titles;
}

bool closeWindowTitled(const std::string& title) {
    bool sent = false;
    forEachShown([&](Display* d, Window w, const std::string& t) {
        if (t != title)
            return;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        // Format 32 means the payload is read from data.l, an array of long, whatever the size of
        // long.
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events it selected.
        XSendEvent(d, w, False, NoEventMask, &ev);
        sent = true;
    });
    // XSendEvent only queues the request, so without the flush it could sit in the buffer. A true
    // result means the request was sent, not that the window has closed.
    XFlush(display());
    return sent;
}

namespace {

// A window that has just been mapped may not have drawn yet: the screen is then one colour.
bool allOneColour(GdkPixbuf* shot) {
    const guchar* pixels = gdk_pixbuf_read_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
            // Rows may be padded, so the row offset uses the stride, not width times channels.
            // Alpha, if present, is not compared.
            const guchar* p = pixels + y * stride + x * channels;
            if (p[0] != pixels[0] || p[1] != pixels[1] || p[2] != pixels[2])
                return false;
        }
    }
    return true;
}

GdkPixbuf* captureDrawnScreen() {
    GdkWindow* root = gdk_get_default_root_window();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                     gdk_window_get_height(root));
        // After ten seconds a one-colour picture is returned as it is, so a blank screen still
        // gives a screenshot. The caller owns the result and must unref it.
        if (!shot || !allOneColour(shot) || std::chrono::steady_clock::now() > until)
            return shot;
        g_object_unref(shot);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

bool saveScreenshot(const std::filesystem::path& file) {
    if (!display())
        return false;
    std::filesystem::create_directories(file.parent_path());
    GdkPixbuf* shot = captureDrawnScreen();
    if (!shot)
        return false;
    const bool ok = gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return ok;
}

} // namespace reelvane::testutil::x11
