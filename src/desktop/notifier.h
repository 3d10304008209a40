#pragma once

#include "notify/notice_limiter.h"
#include "notify/outcome_watch.h"

#include <memory>
#include <string>

typedef struct _GApplication GApplication;

namespace reelvane::config {
class ConfigStore;
}

namespace reelvane::desktop {

// The name of the application action a notification's click activates, with the task id as its
// text parameter (empty: the task list).
inline constexpr const char* kOpenTaskAction = "open-task";

// Desktop notifications of ended tasks and batches, at most one a second (bursts summarised),
// while the notifications setting is on. A click runs the application's "open-task" action.
class Notifier {
public:
    Notifier(GApplication* app, std::shared_ptr<config::ConfigStore> cfg);
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // One bus message, from any thread; handled on the GTK main thread.
    void post(std::string message);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace reelvane::desktop
