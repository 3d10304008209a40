#pragma once

#include <string>

namespace reelvane::desktop {

// The page the window shows when the local server could not listen on `port`: it names the port,
// says another program holds it, and tells how to change server_port in config.yaml.
std::string portTakenPage(int port, const std::string& configPath);

} // namespace reelvane::desktop
