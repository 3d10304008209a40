/*
 * Runs the desktop program from registration with GTK to the exit code. The application id comes
 * from the program's folder, so a second start there hands its activation to the first and leaves.
 * In the first copy, a DesktopProgram answers the signals of the main loop: the first activation
 * builds the window, starts the application and connects the bridge and the notifier, and later
 * ones only raise the window. Once the loop has ended, shutdown takes it all down in a fixed
 * order.
 */
#include "desktop/desktop_program.h"

#include "app/application.h"
#include "app/fatal_error.h"
#include "app/single_copy.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "desktop/app_id.h"
#include "desktop/bridge.h"
#include "desktop/error_dialog.h"
#include "desktop/notifier.h"
#include "desktop/window.h"
#include "platform/message_box.h"
#include "support/logger.h"
#include "updater/updater.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace reelvane::desktop {

namespace {

// Serves both a failed registration and the window's own failure callback. It does not return, so
// code after a call may assume success.
[[noreturn]] void windowFailed(const std::string& reason) {
    app::fatalError("启动失败",
                    fmt::format("{} 启动失败: {}\n\n请检查 WebKitGTK 是否已安装。\n日志文件: {}",
                                kShellName, reason, config::LogPath()));
}

// Test hook, off unless the variable names a readable file: the page runs the file's text once
// it has loaded, and the result is printed on standard output.
std::string testScript() {
    const char* path = std::getenv("REELVANE_TEST_PAGE_SCRIPT");
    if (!path || !*path)
        return {};
    std::ifstream in(path);
    std::ostringstream text;
    // A file that cannot be opened adds nothing, and activate treats the empty text as no script.
    text << in.rdbuf();
    return text.str();
}

class DesktopProgram {
public:
    DesktopProgram(GtkApplication* gapp, app::StartOptions options)
        : gapp_(gapp), options_(std::move(options)) {
        // A notification's click: raise the window on the task it names.
        GSimpleAction* open = g_simple_action_new(kOpenTaskAction, G_VARIANT_TYPE_STRING);
        // The handler keeps a bare pointer to this object, so the object must outlive the main
        // loop. The action's string parameter matches the "s" target that the notifier sets.
        g_signal_connect(open, "activate",
                         G_CALLBACK(+[](GSimpleAction*, GVariant* target, gpointer data) {
                             static_cast<DesktopProgram*>(data)->openTask(
                                 target ? g_variant_get_string(target, nullptr) : "");
                         }),
                         this);
        g_action_map_add_action(G_ACTION_MAP(gapp_), G_ACTION(open));
        // The action map holds its own reference.
        g_object_unref(open);
    }

    void openTask(const std::string& taskId) {
        // Before the first activation there is no window to raise, so the request is dropped.
        if (!window_)
            return;
        log::info("打开任务", {{"taskId", taskId}});
        window_->showTasks(taskId);
        window_->present();
    }

    // Raised for the first start and again whenever another copy is started from the same folder,
    // hence the test for an existing window.
    void activate() {
        if (window_) {
            window_->present();
            return;
        }
        const std::string webData =
            (std::filesystem::path(config::GetExeDir()) / "webview").string();
        window_ = std::make_unique<Window>(gapp_, webData, windowFailed);
        if (auto script = testScript(); !script.empty())
            window_->runScriptAfterLoad(std::move(script));

        application_.Start(options_);
        const auto& c = application_.components();
        const auto settings = c.settings->snapshot();
        updater_ = updater::New(settings->Update);
        bridge_ = std::make_unique<App>(c.settings, c.eventBus, updater_);
        window_->bind(bridge_.get());
        // A taken port does not end the program: the window shows the port and the path of the
        // configuration file instead.
        if (application_.serverListening())
            window_->showServer(settings->ServerPort);
        else
            window_->showPortTaken(settings->ServerPort, config::ConfigPath());
        window_->present();
        // Must exist before the bridge starts, because the sink below captures its bare pointer
        // and may be called from another thread at once.
        notifier_ = std::make_unique<Notifier>(G_APPLICATION(gapp_), c.settings);
        bridge_->startup([sink = window_->eventSink(), notifier = notifier_.get()](
                             const std::string& name, const std::string& argument) {
            sink(name, argument);
            // The argument is the bus message as a JSON string.
            boost::system::error_code ec;
            // Undoes the wrapping done by the bridge's forwarder. The argument of
            // "update_available" is not a JSON string, so it goes to the page but not to the
            // notifier.
            const auto message = boost::json::parse(argument, ec);
            if (!ec && message.is_string())
                notifier->post(std::string(message.get_string()));
        });
    }

    // With a window, the program ends by way of that window closing; without one, the main loop is
    // told to quit directly.
    void close() {
        if (window_)
            window_->close();
        else
            g_application_quit(G_APPLICATION(gapp_));
    }

    // After the window has closed: the shutdown steps, the bridge's hook among them.
    void shutdown() {
        // Comes first because page calls run on the bridge, which is shut down below.
        if (window_)
            window_->finishCalls();
        // No bridge means that activate never got that far, so there is no hook to run.
        if (!bridge_) {
            application_.Shutdown();
            return;
        }
        // Passed as a hook rather than called beforehand: the bridge waits for its forwarder,
        // which would not end while the bus is still open.
        application_.Shutdown([&] { bridge_->shutdown(); });
    }

private:
    GtkApplication* gapp_;
    app::StartOptions options_;
    // Members are destroyed in reverse order, so the notifier and the window go before the bridge,
    // and the bridge before the application whose parts it uses.
    app::Application application_;
    std::shared_ptr<updater::Updater> updater_;
    std::unique_ptr<App> bridge_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Notifier> notifier_;
};

// GLib calls this from the main loop, not inside the signal handler, so GTK may be used here.
// Continuing keeps the source in place for a further signal.
gboolean onStopSignal(gpointer data) {
    static_cast<DesktopProgram*>(data)->close();
    return G_SOURCE_CONTINUE;
}

} // namespace

int runDesktopProgram(const app::StartOptions& options) {
    platform::setErrorDialog(showErrorDialog);
    const std::string id = applicationId(config::GetExeDir());
    GtkApplication* gapp = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    GError* err = nullptr;
    if (!g_application_register(G_APPLICATION(gapp), nullptr, &err))
        windowFailed(err && err->message ? err->message : "无法注册应用");
    // Only meaningful after registration, which is what decides whether this copy is the first.
    if (g_application_get_is_remote(G_APPLICATION(gapp))) {
        // Another copy runs from this folder: it is asked to raise its window, and this one ends.
        const int status = g_application_run(G_APPLICATION(gapp), 0, nullptr);
        g_object_unref(gapp);
        return status;
    }
    // Reached only by the first copy for this id; a second start from the same folder has already
    // left above.
    app::refuseSecondCopy("reelvane");

    DesktopProgram program(gapp, options);
    g_signal_connect(gapp, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         static_cast<DesktopProgram*>(data)->activate();
                     }),
                     &program);
    g_unix_signal_add(SIGINT, onStopSignal, &program);
    g_unix_signal_add(SIGTERM, onStopSignal, &program);
    (void)g_application_run(G_APPLICATION(gapp), 0, nullptr);
    // The loop has ended, but program and gapp are both still alive, as the shutdown steps need.
    program.shutdown();
    g_object_unref(gapp);
    return 0;
}

} // namespace reelvane::desktop
