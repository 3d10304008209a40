// Request-body binding under arbitrary input: task submissions, batches, settings saves and the
// open-folder body. Any crash, hang or sanitizer report is a finding; every input must end in a
// value or an error.

#include "api/binding/create_task.h"
#include "api/binding/settings_update.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    if (auto req = reelvane::api::binding::bindCreateTask(body)) {
        // A request that binds must pass its own rules.
        if (!reelvane::api::binding::validateCreateTask(*req).empty())
            __builtin_trap();
    } else if (req.error().text.empty()) {
        __builtin_trap();
    }
    if (auto batch = reelvane::api::binding::bindCreateTaskBatch(body)) {
        for (const auto& r : *batch)
            if (!reelvane::api::binding::validateCreateTask(r).empty())
                __builtin_trap();
    }
    (void)reelvane::api::binding::bindSettingsUpdate(body);
    if (auto path = reelvane::api::binding::bindOpenFolderPath(body); path && path->empty())
        __builtin_trap();
    return 0;
}
