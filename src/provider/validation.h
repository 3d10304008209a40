#pragma once

#include "config/config.h"
#include "provider/provider.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rule messages the providers share, and the forms their placeholders take.
namespace reelvane::provider {

inline constexpr std::string_view MsgPromptEmpty = "提示词不能为空";
inline constexpr std::string_view MsgNoProviderConfig = "供应商配置未找到";

// True when the text holds nothing but Unicode white space (or nothing at all).
bool isBlank(std::string_view text);

// A list as its entries separated by single spaces inside square brackets: "[16:9 9:16]".
std::string listText(const std::vector<std::string>& items);
std::string listText(const std::vector<int>& items);

// "无效的模型: %s，可选: %v" with the entry's model names.
std::string invalidModelMessage(std::string_view model, const config::ProviderConfig& entry);
// "无效的比例: %s，可选: %v" with the entry's ratios.
std::string invalidRatioMessage(std::string_view ratio, const config::ProviderConfig& entry);

// The checks every provider starts with, in this order: a prompt that is not blank, the
// provider's catalogue entry, a model of that entry. Gives the entry for the provider's own
// checks, or none (its message added) when the catalogue has no entry named `name`.
std::optional<config::ProviderConfig> checkPromptAndModel(const config::Config& cfg,
                                                          std::string_view name,
                                                          const SubmitParams& params,
                                                          ValidationResult& result);

} // namespace reelvane::provider
