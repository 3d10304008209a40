#include "provider/normalize_status.h"

#include "provider/provider.h"

#include <array>
#include <utility>

namespace reelvane::provider {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kWords{{
    {"completed", StatusCompleted},
    {"succeeded", StatusCompleted},
    {"success", StatusCompleted},
    {"done", StatusCompleted},
    {"failed", StatusFailed},
    {"error", StatusFailed},
    {"cancelled", StatusFailed},
    {"processing", StatusProcessing},
    {"running", StatusProcessing},
    {"generating", StatusProcessing},
}};

} // namespace

std::string normalizeStatus(std::string_view status) {
    // Every word of the table is ASCII, and no other character lower-cases into ASCII letters
    // the table uses, so ASCII lower-casing decides the same as full Unicode lower-casing.
    std::string lower(status);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [word, result] : kWords) {
        if (lower == word)
            return std::string(result);
    }
    return std::string(StatusPending);
}

} // namespace reelvane::provider
