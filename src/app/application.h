#pragma once

#include <memory>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::database {
class Database;
}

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
    std::shared_ptr<config::ConfigStore> settings_;
    std::shared_ptr<database::Database> db_;
};

} // namespace reelvane::app
