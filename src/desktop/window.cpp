/*
 * Hosts the web view in a GTK window and carries navigation, method calls from the page and events
 * towards it. A call arrives on the main thread, runs on a thread of its own and is answered
 * through an idle callback; an event raised on any thread is queued and handed over in batches the
 * same way. Both routes hold a share of Impl, so work still queued when the Window goes finds
 * valid state. The constructor loads only an empty page: bind has to come before page calls can be
 * answered, and showServer before showTasks has an effect.
 */
#include "desktop/window.h"

#include "desktop/bridge_script.h"
#include "desktop/port_taken_page.h"
#include "platform/open_uri.h"
#include "support/logger.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

namespace reelvane::desktop {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;
// Above this the web and network processes drop caches and collect garbage more eagerly.
constexpr guint kMemoryLimitMB = 150;

// The empty page that starts the web process early, and the address of the built-in page.
constexpr const char* kPreloadUri = "data:text/html,";
// The port page is loaded from text under this address. As it differs from kPreloadUri, the end of
// that load counts as a real page.
constexpr const char* kPortTakenUri = "about:blank";

} // namespace

// State shared by the main thread, the call threads and the event sink. callsMu guards calls and
// callDone, eventsMu guards events and eventsDue; the widgets and the two flags are used on the
// main thread without a lock.
struct Window::Impl {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // Holds the reference from its creation until ~Window gives it back; window and view belong to
    // GTK's widget tree instead.
    WebKitUserContentManager* content = nullptr;
    StartFailure onStartFailure;
    // Not owned, and null until bind. The call threads use it, so it has to outlive them.
    App* app = nullptr;
    std::string origin;  // "http://127.0.0.1:<port>", once known
    bool alive = true;   // false once the window is destroyed
    bool loaded = false; // the pages or the port page (not the empty first page) have loaded
    std::string testScript;

    std::mutex callsMu;
    // Kept in step with callDone: the flag at a position belongs to the thread at the same
    // position.
    std::list<std::jthread> calls;
    std::list<std::shared_ptr<std::atomic<bool>>> callDone;

    // Desktop events raised since the main thread last handed them to the page, as pairs of
    // name and argument JSON; `eventsDue` while a hand-over is scheduled.
    std::mutex eventsMu;
    std::vector<std::pair<std::string, std::string>> events;
    bool eventsDue = false;

    // The slash after the origin matters: with a server on port 80, an address on port 8080 begins
    // with the same characters and is refused only because of it. Until showServer sets the
    // origin, only the two built-in addresses match.
    bool isOwn(const std::string& uri) const {
        if (uri == kPreloadUri || uri == kPortTakenUri)
            return true;
        return !origin.empty() && (uri == origin || uri.starts_with(origin + "/"));
    }
};

namespace {

using Impl = Window::Impl;

// Runs `fn` once on the GTK main thread.
void onMainThread(std::function<void()> fn) {
    // On the heap because it outlives this call; the destroy notifier below deletes it, captures
    // included, once the source is removed.
    auto* heap = new std::function<void()>(std::move(fn));
    // GLib allows this from any thread. The default priority ranks ahead of GTK's redraws, so a
    // busy window does not hold the work back.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void printTestLine(const char* kind, const std::string& text) {
    std::printf("%s %s\n", kind, text.c_str());
    // Flushed at once, so that a reader at the other end of a pipe does not wait for the buffer to
    // fill.
    std::fflush(stdout);
}

// The test hook's script reports through a handler of its own: "R" and the JSON result, or "E"
// and the error.
constexpr const char* kTestHandler = "reelvaneTest";

void onTestMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const std::string message = text ? text : "";
    g_free(text);
    // The first character is the tag: "R42" prints 42 as a result, "Eoops" prints oops as an
    // error. An empty message counts as an error, where the min keeps substr from throwing on a
    // start beyond the end.
    if (message.starts_with("R"))
        printTestLine("REELVANE_TEST_RESULT", message.substr(1));
    else
        printTestLine("REELVANE_TEST_ERROR",
                      message.substr(std::min<std::size_t>(1, message.size())));
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // The empty first page may finish after the real one was asked for: its end is not theirs.
    const char* uri = webkit_web_view_get_uri(view);
    if (event != WEBKIT_LOAD_FINISHED || !uri || std::string(uri) == kPreloadUri)
        return;
    // From here on events are delivered, and a web process that dies leads to a reload instead of
    // a start failure.
    impl->loaded = true;
    if (impl->testScript.empty())
        return;
    // The async wrapper lets the body use await and return. The line breaks around the body keep a
    // line comment at its end from swallowing the closing brackets.
    const std::string script =
        std::string("(async () => { const post = (m) => window.webkit.messageHandlers.") +
        kTestHandler + ".postMessage(m);\n try { const r = await (async () => {\n" +
        impl->testScript +
        "\n})(); post(\"R\" + JSON.stringify(r)); } catch (e) { post(\"E\" + String(e)); } })();";
    // Cleared so that a later load, such as the reload after a crash, does not run the script
    // again.
    impl->testScript.clear();
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

// Keeps the view on its own pages. TRUE tells WebKit that the decision was made here, FALSE leaves
// it to the default. A request for a new window is ignored even for an own address, because only
// plain navigations are let through.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Responses are judged by another decision class, so they have to leave before the cast below,
    // which fits navigations and new windows.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = raw ? raw : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && impl->isOwn(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // Only a person's click hands an address to the browser, never a script on its own.
    if (platform::isWebAddress(uri) && webkit_navigation_action_is_user_gesture(action)) {
        // The decision is already made, so a browser that fails to open is only logged and the
        // view stays where it is.
        if (auto st = platform::openWebAddress(uri); !st)
            log::warn("无法在浏览器中打开链接", {{"error", st.error()}});
    }
    return TRUE;
}

// A process that dies before a real page has loaded is reported through onStartFailure and not
// tried again. After that the page is loaded anew; loaded stays true, so a second death leads to
// another reload.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const char* why =
        reason == WEBKIT_WEB_PROCESS_CRASHED ? "网页进程崩溃" : "网页进程超出内存限制";
    if (!impl->loaded) {
        if (impl->onStartFailure)
            impl->onStartFailure(why);
        return;
    }
    log::warn("网页进程已退出，重新加载页面", {{"error", why}});
    webkit_web_view_reload(view);
}

// Brings a call's result back to the main thread, where the WebKit objects are used. It takes over
// the references to reply and context taken by onScriptMessage and drops them after answering, on
// the error path as well.
void replyOnMainThread(std::shared_ptr<Impl> impl, WebKitScriptMessageReply* reply,
                       JSCContext* context, Result<std::string> result) {
    onMainThread([impl, reply, context, result = std::move(result)] {
        if (!result) {
            webkit_script_message_reply_return_error_message(reply, result.error().text.c_str());
        } else {
            // The result is JSON text, so the page's Promise yields a real value: the text true
            // arrives as a boolean, not as a string.
            JSCValue* value = jsc_value_new_from_json(context, result->c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
}

} // namespace

namespace {

// The signal handler needs the shared owner for the replies that outlive the call.
struct MessageTarget {
    // Weak, so that the signal connection does not keep Impl alive after the Window; lock then
    // gives null and the page gets an error.
    std::weak_ptr<Impl> impl;
};

// Starts one bound call and returns without waiting for it. TRUE tells WebKit that the reply is
// handled here, now or later. The message is just the method's name, so a call carries no
// arguments.
gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
    auto impl = static_cast<MessageTarget*>(data)->impl.lock();
    if (!impl || !impl->app) {
        webkit_script_message_reply_return_error_message(reply, "程序尚未就绪");
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "方法名应为文本");
        return TRUE;
    }
    gchar* name = jsc_value_to_string(value);
    std::string method = name ? name : "";
    g_free(name);

    // The reply and the context are needed after this handler has returned, so each gets a
    // reference of its own; replyOnMainThread releases both.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    std::lock_guard lock(impl->callsMu);
    // Calls that have finished are joined here, so the list holds only running ones.
    for (auto it = impl->callDone.begin(); it != impl->callDone.end();) {
        // Finds the thread by its flag's position. With flags false, true, false the second thread
        // is joined and erased, and the third then moves to second place in both lists.
        auto thread = std::next(impl->calls.begin(), std::distance(impl->callDone.begin(), it));
        if (!(*it)->load()) {
            ++it;
            continue;
        }
        // Hardly waits: the flag is set as the thread's last step.
        thread->join();
        impl->calls.erase(thread);
        it = impl->callDone.erase(it);
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    impl->callDone.push_back(done);
    // The thread holds its own share of impl, and its token is the one finishCalls stops.
    impl->calls.emplace_back([impl, method, reply, context, done](std::stop_token token) {
        auto result = impl->app->Call(method, token);
        replyOnMainThread(impl, reply, context, std::move(result));
        // Comes after the reply is queued, because the next page call may join this thread as soon
        // as it sees the flag.
        done->store(true);
    });
    return TRUE;
}

} // namespace

Window::Window(GtkApplication* app, const std::string& dataFolder, StartFailure onStartFailure)
    : impl_(std::make_shared<Impl>()) {
    impl_->onStartFailure = std::move(onStartFailure);

    const std::string data = (std::filesystem::path(dataFolder) / "data").string();
    const std::string cache = (std::filesystem::path(dataFolder) / "cache").string();
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kMemoryLimitMB);
    // Covers the network process and has to precede the creation of the data manager, whose
    // process might otherwise miss it. The web processes get the same limit through the context's
    // property below.
    webkit_website_data_manager_set_memory_pressure_settings(pressure);
    WebKitWebsiteDataManager* store = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // Both properties can be given only at construction, hence g_object_new.
    WebKitWebContext* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", store,
                                        "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    g_object_unref(store);
    // The model that caches least. It saves memory at the price of repeated fetches, which are
    // cheap from a loopback server.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    impl_->content = webkit_user_content_manager_new();
    // Top frame only: a frame embedded in a page does not get window.reelvane.
    WebKitUserScript* script =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl_->content, script);
    webkit_user_script_unref(script);
    // This name, the detail of the signal below and the handler that kBridgeScript posts to have
    // to agree, or page calls go nowhere.
    webkit_user_content_manager_register_script_message_handler_with_reply(impl_->content,
                                                                           kBridgeHandler, nullptr);
    // Belongs to the signal connection, whose destroy notifier deletes it.
    auto* target = new MessageTarget{impl_};
    g_signal_connect_data(
        impl_->content,
        (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
        G_CALLBACK(onScriptMessage), target,
        [](gpointer p, GClosure*) { delete static_cast<MessageTarget*>(p); }, GConnectFlags(0));

    impl_->view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                     settings, "user-content-manager", impl_->content, nullptr));
    g_object_unref(settings);
    const GdkRGBA white{1.0, 1.0, 1.0, 1.0};
    webkit_web_view_set_background_color(impl_->view, &white);
    // These three handlers get a bare Impl pointer, so the view has to be gone before Impl is;
    // ~Window destroys the window first.
    g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(onDecidePolicy), impl_.get());
    g_signal_connect(impl_->view, "load-changed", G_CALLBACK(onLoadChanged), impl_.get());
    g_signal_connect(impl_->view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     impl_.get());
    g_object_unref(context);

    impl_->window = gtk_application_window_new(app);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(impl_->window), FALSE);
    gtk_window_set_title(GTK_WINDOW(impl_->window), "Reelvane");
    gtk_window_set_default_size(GTK_WINDOW(impl_->window), kWidth, kHeight);
    gtk_window_set_resizable(GTK_WINDOW(impl_->window), TRUE);
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(impl_->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    // The container takes over the view's floating reference, so the view goes when the window
    // does.
    gtk_container_add(GTK_CONTAINER(impl_->window), GTK_WIDGET(impl_->view));
    // An empty page starts the web process now, while the database and the server come up.
    webkit_web_view_load_uri(impl_->view, kPreloadUri);
    // The user can close the window while this object lives on. Clearing alive turns present,
    // close and event hand-overs into no-ops and keeps ~Window from destroying the widget twice.
    g_signal_connect(impl_->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<Impl*>(data)->alive = false;
                     }),
                     impl_.get());
}

Window::~Window() {
    // First, because the running calls still use the bound App. Replies they have queued may run
    // later and hold Impl themselves.
    finishCalls();
    if (impl_->alive)
        gtk_widget_destroy(impl_->window);
    g_object_unref(impl_->content);
}

// Page calls made before this are rejected as not ready. The App has to stay alive until
// finishCalls has returned.
void Window::bind(App* app) {
    impl_->app = app;
}

void Window::showServer(int port) {
    // Set before the load starts: onDecidePolicy compares the new address with it and would refuse
    // the navigation otherwise.
    impl_->origin = fmt::format("http://127.0.0.1:{}", port);
    webkit_web_view_load_uri(impl_->view, (impl_->origin + "/").c_str());
}

void Window::showTasks(const std::string& taskId) {
    if (impl_->origin.empty())
        return;
    std::string uri = impl_->origin + "/tasks";
    if (!taskId.empty()) {
        // Escaping keeps the id inside its parameter: a&b becomes a%26b. FALSE has characters
        // outside ASCII escaped too.
        char* escaped = g_uri_escape_string(taskId.c_str(), nullptr, FALSE);
        uri += fmt::format("?id={}", escaped);
        g_free(escaped);
    }
    webkit_web_view_load_uri(impl_->view, uri.c_str());
}

// Sets no origin, so showTasks still does nothing if no server was shown before.
void Window::showPortTaken(int port, const std::string& configPath) {
    webkit_web_view_load_html(impl_->view, portTakenPage(port, configPath).c_str(), kPortTakenUri);
}

void Window::present() {
    if (!impl_->alive)
        return;
    gtk_widget_show_all(impl_->window);
    gtk_window_present(GTK_WINDOW(impl_->window));
}

void Window::close() {
    if (impl_->alive)
        gtk_window_close(GTK_WINDOW(impl_->window));
}

namespace {

// The one script that hands events to the page. Its text never changes, so the page compiles it
// once; a script written out per event would be compiled, and kept in the engine's code cache, once
// per update.
constexpr const char* kEmitEvents =
    "if (window.__reelvaneEmit)\n"
    "  for (const [name, arg] of JSON.parse(events)) window.__reelvaneEmit(name, arg);";

// The script's value is not used, but the finish call returns a reference that has to be dropped.
// An exception in the script arrives as the error; the batch is logged as failed and not sent
// again.
void onEventsHandedOver(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    if (!error)
        return;
    log::warn("无法把事件交给页面", {{"error", error->message}});
    g_error_free(error);
}

// On the main thread: everything raised since the last hand-over goes to the page in one call, in
// the order raised, however many updates came in while the main thread was busy.
void emitPendingEvents(const std::shared_ptr<Impl>& impl) {
    std::vector<std::pair<std::string, std::string>> events;
    {
        // Taking the events and clearing eventsDue under one lock means that an event raised from
        // now on schedules its own hand-over and is not left waiting.
        std::lock_guard lock(impl->eventsMu);
        events.swap(impl->events);
        impl->eventsDue = false;
    }
    if (!impl->alive || !impl->loaded || events.empty())
        return;
    // Each argument is JSON text already: the events are written out as one JSON array of pairs.
    std::string text = "[";
    // Event a with argument 1 and event b with {} give [["a",1],["b",{}]]. The name is quoted and
    // escaped here, but the argument goes in as it is: one that is not valid JSON makes JSON.parse
    // reject the whole batch.
    for (const auto& [name, arg] : events) {
        if (text.size() > 1)
            text += ',';
        text += '[' + boost::json::serialize(boost::json::string_view(name)) + ',' + arg + ']';
    }
    text += ']';
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "events", g_variant_new_string(text.c_str()));
    // The dictionary's key becomes the script's parameter named events. The data travels as an
    // argument and the script text stays the same.
    webkit_web_view_call_async_javascript_function(impl->view, kEmitEvents, -1,
                                                   g_variant_builder_end(&builder), nullptr,
                                                   nullptr, nullptr, onEventsHandedOver, nullptr);
}

} // namespace

// The returned function holds a share of Impl, so it may still be called after the Window has
// gone; alive is false by then and the events are dropped.
EventSink Window::eventSink() const {
    return [impl = impl_](const std::string& name, const std::string& argumentJson) {
        {
            std::lock_guard lock(impl->eventsMu);
            impl->events.emplace_back(name, argumentJson);
            // Only the first event since the last hand-over schedules one: a hundred raised while
            // the main thread is busy cost a single callback.
            if (impl->eventsDue)
                return;
            impl->eventsDue = true;
        }
        onMainThread([impl] { emitPendingEvents(impl); });
    };
}

void Window::finishCalls() {
    std::list<std::jthread> calls;
    {
        std::lock_guard lock(impl_->callsMu);
        // Moved out so that the lock is not held during the joins; the flags are cleared with them
        // to keep the two lists in step.
        calls.swap(impl_->calls);
        impl_->callDone.clear();
    }
    // All are asked to stop before the first join, so they wind down side by side and the wait is
    // about that of the slowest, not the sum.
    for (auto& call : calls)
        call.request_stop();
    // Blocks the main thread. A call does not wait for its reply to be delivered, only queues it,
    // so that step cannot hold up the join.
    calls.clear(); // joins
}

// If a real page has already finished loading, the body waits for the next load to finish.
void Window::runScriptAfterLoad(std::string body) {
    impl_->testScript = std::move(body);
    webkit_user_content_manager_register_script_message_handler(impl_->content, kTestHandler);
    g_signal_connect(impl_->content,
                     (std::string("script-message-received::") + kTestHandler).c_str(),
                     G_CALLBACK(onTestMessage), nullptr);
}

} // namespace reelvane::desktop
