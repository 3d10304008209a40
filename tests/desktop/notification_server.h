#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainLoop GMainLoop;

namespace reelvane::testutil {

// A stand-in for the desktop's notification daemon on the session bus: owns
// org.freedesktop.Notifications, records every Notify call and can click a notification.
class NotificationServer {
public:
    struct Shown {
        std::uint32_t id = 0;
        std::string summary;
        std::string body;
        std::vector<std::string> actions; // key, label, key, label, ...
        std::chrono::steady_clock::time_point at;
    };

    // Empty when the name cannot be owned.
    static std::unique_ptr<NotificationServer> start();
    ~NotificationServer();

    std::vector<Shown> shown() const;
    // As if the user clicked the notification: its default action.
    void click(std::uint32_t id);

    struct Impl;

private:
    NotificationServer();
    std::shared_ptr<Impl> impl_;
};

} // namespace reelvane::testutil
