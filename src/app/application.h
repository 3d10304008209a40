#pragma once

#include "app/components.h"
#include "app/local_api.h"
#include "app/reconciler.h"

#include <thread>

namespace reelvane::app {

// Builds every long-lived component once, in a fixed order, and takes them down again. The shell
// (window or signal wait) runs between Start and Shutdown.
class Application {
public:
    Application();
    ~Application();

    // The start sequence. A fatal start error ends the process with exit code 1.
    void Start();

    // The shutdown steps, after the shell has ended; closes the log last.
    void Shutdown();

private:
    Components components_;
    std::jthread recovery_;
    std::unique_ptr<Reconciler> reconciler_;
    LocalApi api_;
    std::unique_ptr<api::HttpServer> server_;
};

} // namespace reelvane::app
