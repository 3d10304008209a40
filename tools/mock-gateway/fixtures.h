#pragma once

#include <string_view>

namespace reelvane::mockgateway {

// The committed sample media, built into the program so that it runs from any folder.
std::string_view sampleVideo(); // a one-second H.264 MP4
std::string_view sampleImage(); // a small baseline JPEG

} // namespace reelvane::mockgateway
