#pragma once

#include "desktop/bridge.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace reelvane::desktop {

// The program's one window: a GTK window holding a WebKitGTK web view that shows the pages of the
// program's own loopback server. The web view never leaves that origin: links elsewhere go to the
// default browser. Everything here runs on the GTK main thread, except `eventSink()`'s function.
class Window {
public:
    // Called when the web view cannot start (its web process dies before a first page).
    using StartFailure = std::function<void(const std::string& reason)>;

    // Creates the window and the web view and lets WebKit start its processes; nothing is shown
    // or loaded yet. `dataFolder` keeps the web view's storage (the pages' local storage).
    Window(GtkApplication* app, const std::string& dataFolder, StartFailure onStartFailure);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Page calls of window.reelvane.App go to `app`, each on a thread of its own.
    void bind(App* app);
    // Loads http://127.0.0.1:<port>/.
    void showServer(int port);
    // Loads the tasks page of the server shown, with the task `taskId` open (the list when
    // empty). Does nothing while no server is shown.
    void showTasks(const std::string& taskId);
    // Shows the built-in page saying that `port` is taken.
    void showPortTaken(int port, const std::string& configPath);
    void present();
    // Asks the window to close, as its close button does.
    void close();
    // Raises desktop events in the page; callable from any thread. Events raised before the page
    // has loaded, or after the window has gone, are dropped.
    EventSink eventSink() const;
    // Ends the bound calls still running (asking them to stop) and waits for them.
    void finishCalls();

    // Test hook: after the first page has loaded, runs `body` as the body of an async function
    // in the page and prints its JSON result on standard output.
    void runScriptAfterLoad(std::string body);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace reelvane::desktop
