/*
 * Checks submit parameters for the providers and builds the messages they share.
 * checkPromptAndModel collects its messages in the caller's ValidationResult, and the catalogue
 * entry it returns is what a provider then uses for its own checks and for invalidRatioMessage.
 * Both message builders print the allowed values through listText.
 */
#include "provider/validation.h"

#include "support/utf8.h"

#include <fmt/format.h>

namespace reelvane::provider {

namespace {

// Unicode's White_Space property.
bool isSpace(char32_t c) {
    // U+2000 to U+200A are consecutive, so the default branch tests them as one range. U+200B, the
    // zero width space, lies just outside and counts as text.
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

bool isBlank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!isSpace(utf8::decode(text, pos)))
            return false;
    }
    return true;
}

std::string listText(const std::vector<std::string>& items) {
    return fmt::format("[{}]", fmt::join(items, " "));
}

std::string listText(const std::vector<int>& items) {
    return fmt::format("[{}]", fmt::join(items, " "));
}

std::string invalidModelMessage(std::string_view model, const config::ProviderConfig& entry) {
    return fmt::format("无效的模型: {}，可选: {}", model, listText(entry.GetModelNames()));
}

std::string invalidRatioMessage(std::string_view ratio, const config::ProviderConfig& entry) {
    return fmt::format("无效的比例: {}，可选: {}", ratio, listText(entry.AspectRatios));
}

std::optional<config::ProviderConfig> checkPromptAndModel(const config::Config& cfg,
                                                          std::string_view name,
                                                          const SubmitParams& params,
                                                          ValidationResult& result) {
    // No return here, so a blank prompt and a wrong model are reported together.
    if (isBlank(params.Prompt))
        result.add(std::string(MsgPromptEmpty));
    auto entry = cfg.GetProviderConfig(name);
    if (!entry) {
        result.add(std::string(MsgNoProviderConfig));
        return std::nullopt;
    }
    // A wrong model still gives the entry back, so the caller can go on with its other checks.
    if (!entry->IsValidModel(params.Model))
        result.add(invalidModelMessage(params.Model, *entry));
    return entry;
}

} // namespace reelvane::provider
