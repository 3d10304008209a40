/*
 * Plays a small notification daemon on the session bus from a thread with its own GLib main loop.
 * start() launches the thread and waits until the bus name is won or refused. Notify calls are
 * then recorded on that thread under a mutex, while the test's thread copies the list or emits a
 * click. The destructor stops the loop and joins the thread before releasing what it used.
 */
#include "notification_server.h"

#include <gio/gio.h>

#include <condition_variable>

namespace reelvane::testutil {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// GDBus checks incoming arguments against this description before calling onCall, so the Notify
// signature here and the format string that unpacks it must change together.
constexpr const char* kXml = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

} // namespace

// The mutex guards owned and shown. The thread sets bus before publishing owned under the lock, so
// once start() has seen 1, click() can read bus without locking.
struct NotificationServer::Impl {
    mutable std::mutex mu;
    std::condition_variable ready;
    int owned = 0; // 1 owned, -1 refused
    std::vector<Shown> shown;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    std::thread thread;

    static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* params, GDBusMethodInvocation* call, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string name = method;
        if (name == "Notify") {
            const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
            guint32 replaces = 0;
            GVariantIter* actions = nullptr;
            GVariant* hints = nullptr;
            gint32 timeout = 0;
            // "&s" borrows text from params, so those pointers need no freeing, and Shown copies
            // them. The iterator and the "@" hints are handed over to this code and are released
            // below.
            g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                          &actions, &hints, &timeout);
            Shown s{.summary = summary, .body = body, .at = std::chrono::steady_clock::now()};
            const char* action = nullptr;
            while (g_variant_iter_next(actions, "&s", &action))
                s.actions.emplace_back(action);
            g_variant_iter_free(actions);
            g_variant_unref(hints);
            std::lock_guard lock(self->mu);
            // Numbered under the lock, so ids follow list order from 1. A notice that replaces
            // another is still appended with a new id. Storing it before the reply means a client
            // that has its answer is already listed.
            s.id = static_cast<std::uint32_t>(self->shown.size() + 1);
            self->shown.push_back(s);
            g_dbus_method_invocation_return_value(call, g_variant_new("(u)", s.id));
        } else if (name == "GetCapabilities") {
            const char* caps[] = {"actions", "body", nullptr};
            g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(
                call, g_variant_new("(ssss)", "fake", "reelvane-tests", "1", "1.2"));
        } else {
            // Other declared calls, such as CloseNotification, get an empty reply so the caller
            // does not wait for a timeout. The record stays in shown.
            g_dbus_method_invocation_return_value(call, nullptr);
        }
    }

    void run() {
        // GDBus delivers calls and name events to the context that is the thread's default at
        // registration. Without this push they would go to the global one, which this loop does
        // not run.
        g_main_context_push_thread_default(context);
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable{onCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a client that sees the name
        // finds something to call.
        if (bus)
            g_dbus_connection_register_object(bus, kPath, info->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
        g_dbus_node_info_unref(info);
        const auto result = [this](int v) {
            std::lock_guard lock(mu);
            owned = v;
            ready.notify_all();
        };
        // With no bus there is no loop to run. Reporting -1 spares start() its full wait.
        if (!bus) {
            result(-1);
        } else {
            // These callbacks fire from the loop below. If another daemon already holds the name,
            // the second one runs and records a refusal.
            g_bus_own_name_on_connection(
                bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE,
                +[](GDBusConnection*, const char*, gpointer data) {
                    auto* self = static_cast<Impl*>(data);
                    std::lock_guard lock(self->mu);
                    self->owned = 1;
                    self->ready.notify_all();
                },
                +[](GDBusConnection*, const char*, gpointer data) {
                    auto* self = static_cast<Impl*>(data);
                    std::lock_guard lock(self->mu);
                    self->owned = -1;
                    self->ready.notify_all();
                },
                this, nullptr);
            g_main_loop_run(loop);
        }
        g_main_context_pop_thread_default(context);
    }
};

NotificationServer::NotificationServer() : impl_(std::make_shared<Impl>()) {}

std::unique_ptr<NotificationServer> NotificationServer::start() {
    std::unique_ptr<NotificationServer> server(new NotificationServer());
    auto& impl = *server->impl_;
    impl.thread = std::thread([&impl] { impl.run(); });
    std::unique_lock lock(impl.mu);
    // The predicate covers a result that came before the wait began. On refusal or after ten
    // seconds, the lock is released before server is destroyed, being declared later, so the join
    // cannot block a callback needing mu.
    impl.ready.wait_for(lock, std::chrono::seconds(10), [&] { return impl.owned != 0; });
    if (impl.owned != 1)
        return nullptr;
    return server;
}

NotificationServer::~NotificationServer() {
    // Quitting wakes the loop from this thread. The join has to come before the unrefs, as run()
    // uses the context until its last line.
    g_main_loop_quit(impl_->loop);
    if (impl_->thread.joinable())
        impl_->thread.join();
    if (impl_->bus)
        g_object_unref(impl_->bus);
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
}

std::vector<NotificationServer::Shown> NotificationServer::shown() const {
    std::lock_guard lock(impl_->mu);
    return impl_->shown;
}

void NotificationServer::click(std::uint32_t id) {
    // A null destination broadcasts the signal, and the id is not checked against shown. Emitting
    // only queues it, so the flush makes sure it is sent before click() returns.
    g_dbus_connection_emit_signal(impl_->bus, nullptr, kPath, kName, "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(impl_->bus, nullptr, nullptr);
}

} // namespace reelvane::testutil
