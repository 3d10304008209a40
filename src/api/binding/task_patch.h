#pragma once

#include "support/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::api::binding {

// The fields of PATCH /api/tasks/:id; an absent (or null) field leaves the task's value alone.
struct TaskPatch {
    std::optional<bool> Starred;
    // Already normalised (model::normalizeTags).
    std::optional<std::vector<std::string>> Tags;

    bool empty() const { return !Starred && !Tags; }
};

// Decodes the body: a JSON object with `starred` (boolean) and/or `tags` (a list of texts). Bad
// tags fail with the reason; a body that names neither field fails with "没有要修改的字段".
Result<TaskPatch> bindTaskPatch(std::string_view body);

} // namespace reelvane::api::binding
