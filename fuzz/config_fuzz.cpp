// The settings file under arbitrary text: config.yaml read over the defaults as at start-up.
// Besides crashes and sanitizer reports, a finding is a file that loads but whose record, once
// saved, does not load back the same: the program writes config.yaml itself on every settings
// save, and a record that does not survive that trip is lost or stops the next start. YAML text
// is UTF-8: bytes that are not (only a hand-edited file has them) may come back replaced, so the
// trip is only checked for files that are.

#include "config/config.h"
#include "support/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto cfg = reelvane::config::fromYaml(text);
    if (!cfg) {
        if (cfg.error().text.empty())
            __builtin_trap();
        return 0;
    }
    if (!reelvane::utf8::isValid(text))
        return 0;
    const auto saved = reelvane::config::toYaml(*cfg);
    auto again = reelvane::config::fromYaml(saved);
    if (!again || !(*again == *cfg))
        __builtin_trap();
    return 0;
}
