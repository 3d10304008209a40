/*
 * Turns bus messages into desktop notifications. Messages may be posted from any thread, but a job
 * on the main loop does the work, so the shared state needs no lock. Each message goes through the
 * watch and then the limiter, which gives a notice at once or holds it for the timer.
 */
#include "desktop/notifier.h"

#include "config/config_store.h"
#include "support/logger.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>

namespace reelvane::desktop {

using Clock = notify::NoticeLimiter::Clock;

struct Notifier::State {
    GApplication* app = nullptr;
    std::shared_ptr<config::ConfigStore> cfg;
    notify::OutcomeWatch watch;
    notify::NoticeLimiter limiter;
    guint timer = 0;
    bool alive = true;

    bool enabled() const { return cfg->snapshot()->Notifications; }

    void handle(const std::string& message) {
        // Watched even while switched off, so turning it on never announces old news.
        auto event = watch.observe(message);
        if (!event || !enabled())
            return;
        if (auto notice = limiter.push(std::move(*event), Clock::now()))
            show(*notice);
        else
            arm();
    }

    void arm() {
        const auto due = limiter.due();
        // One timer at a time; 0 means none is pending.
        if (timer != 0 || !due)
            return;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(*due - Clock::now(), Clock::duration::zero()));
        // Rounded up plus one, so it never fires early: 2.3 ms becomes 4, and an overdue notice
        // waits 1.
        timer = g_timeout_add(static_cast<guint>(wait.count()) + 1, onTimer, this);
    }

    static gboolean onTimer(gpointer data) {
        auto* self = static_cast<State*>(data);
        // Cleared first, or arm would refuse to set a new timer.
        self->timer = 0;
        if (auto notice = self->limiter.flush(Clock::now())) {
            // Notifications may have been switched off while the notice was held; it is then
            // dropped.
            if (self->enabled())
                self->show(*notice);
        } else {
            self->arm();
        }
        return G_SOURCE_REMOVE;
    }

    void show(const notify::Notice& notice) {
        GNotification* n = g_notification_new(notice.title.c_str());
        g_notification_set_body(n, notice.body.c_str());
        g_notification_set_default_action_and_target(
            n, fmt::format("app.{}", kOpenTaskAction).c_str(), "s", notice.taskId.c_str());
        g_application_send_notification(app, notice.id.c_str(), n);
        g_object_unref(n);
        log::info("已发送桌面通知", {{"id", notice.id}, {"taskId", notice.taskId}});
    }
};

Notifier::Notifier(GApplication* app, std::shared_ptr<config::ConfigStore> cfg)
    : state_(std::make_shared<State>()) {
    state_->app = app;
    state_->cfg = std::move(cfg);
}

Notifier::~Notifier() {
    // Queued jobs share the state and may run later; this makes them do nothing.
    state_->alive = false;
    if (state_->timer != 0)
        g_source_remove(state_->timer);
}

void Notifier::post(std::string message) {
    struct Job {
        std::shared_ptr<State> state;
        std::string message;
    };
    // The last argument frees the job even if it never runs.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            if (job->state->alive)
                job->state->handle(job->message);
            return G_SOURCE_REMOVE;
        },
        new Job{state_, std::move(message)}, [](gpointer data) { delete static_cast<Job*>(data); });
}

} // namespace reelvane::desktop
