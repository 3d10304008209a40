/*
 * Hands out the words of a command line to whoever asks for them by name or position. A word that
 * is taken leaves an empty slot, so the others keep their places and finish() can name the first
 * one left. Options have to be claimed before next() or rest(), which would otherwise take an
 * option's value for a positional word.
 */
#include "cli/arguments.h"

#include <fmt/format.h>

#include <utility>

namespace reelvane::cli {

Arguments::Arguments(std::vector<std::string> words) {
    for (auto& w : words)
        words_.emplace_back(std::move(w));
}

bool Arguments::flag(std::string_view name) {
    bool found = false;
    for (auto& w : words_) {
        if (w && *w == name) {
            w.reset();
            found = true;
        }
    }
    return found;
}

Outcome<std::vector<std::string>> Arguments::values(std::string_view name) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        auto& w = words_[i];
        if (!w)
            continue;
        if (*w == name) {
            w.reset();
            // The word after the name is the value even if it starts with "--"; an emptied slot
            // there counts as no value.
            if (i + 1 >= words_.size() || !words_[i + 1])
                return failWith(kUsage, fmt::format("{} 需要一个值", name));
            found.push_back(std::move(*words_[i + 1]));
            words_[i + 1].reset();
            ++i;
        } else if (w->size() > name.size() && w->starts_with(name) && (*w)[name.size()] == '=') {
            // Only the first "=" splits: "--ids=a=b" gives "a=b", and "--ids=" gives an empty
            // value.
            found.push_back(w->substr(name.size() + 1));
            w.reset();
        }
    }
    return found;
}

Outcome<std::optional<std::string>> Arguments::value(std::string_view name) {
    auto all = TRY(values(name));
    if (all.size() > 1)
        return failWith(kUsage, fmt::format("{} 只能给一次", name));
    if (all.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(all.front()));
}

std::optional<std::string> Arguments::next() {
    for (auto& w : words_) {
        if (w && !w->starts_with("--"))
            return std::exchange(w, std::nullopt);
    }
    return std::nullopt;
}

std::vector<std::string> Arguments::rest() {
    std::vector<std::string> taken;
    while (auto w = next())
        taken.push_back(std::move(*w));
    return taken;
}

Outcome<void> Arguments::finish() const {
    for (const auto& w : words_) {
        if (w)
            return failWith(kUsage, fmt::format("未知的参数: {}", *w));
    }
    return {};
}

} // namespace reelvane::cli
