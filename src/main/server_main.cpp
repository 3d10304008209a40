// reelvane-server: the whole program without a window. It runs until SIGINT or SIGTERM.
// `--demo` runs it against the bundled mock gateway.

#include "app/application.h"
#include "app/single_copy.h"
#include "main/start_options.h"

#include <csignal>
#include <pthread.h>

int main(int argc, char** argv) {
    const auto options = reelvane::entry::readCommandLine("reelvane-server", argc, argv);
    if (!options)
        return 2;
    if (!reelvane::entry::settleProgramFolder("reelvane-server", *options))
        return 1;

    // Blocked before any thread exists, so every thread inherits the mask and only sigwait sees
    // them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    reelvane::app::refuseSecondCopy("reelvane-server");

    reelvane::app::Application app;
    app.Start(reelvane::entry::startOptionsFor(*options));

    int signal = 0;
    sigwait(&stopSignals, &signal);

    app.Shutdown();
    return 0;
}
