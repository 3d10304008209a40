#pragma once

#include "app/components.h"
#include "app/demo_mode.h"
#include "app/local_api.h"
#include "app/reconciler.h"

#include <functional>
#include <thread>

namespace reelvane::app {

// What the command line changes about a run.
struct StartOptions {
    // Set for a demo run: starts the stand-in gateway that this run's settings point at.
    DemoGatewayStarter demoGateway;
};

// Builds every long-lived component once, in a fixed order, and takes them down again. The shell
// (window or signal wait) runs between Start and Shutdown.
class Application {
public:
    Application();
    ~Application();

    // The start sequence. A fatal start error ends the process with exit code 1.
    void Start(const StartOptions& options = {});

    // The shutdown steps, after the shell has ended; closes the log last. `afterBusClosed` runs
    // once the server has stopped and the bus is closed, before the queue stops.
    void Shutdown(const std::function<void()>& afterBusClosed = {});

    // Whether the local API could bind its port at Start.
    bool serverListening() const { return serverListening_; }
    const Components& components() const { return components_; }

private:
    Components components_;
    std::jthread recovery_;
    std::unique_ptr<Reconciler> reconciler_;
    LocalApi api_;
    std::unique_ptr<api::HttpServer> server_;
    bool serverListening_ = false;
    std::shared_ptr<void> demoGateway_;
};

} // namespace reelvane::app
