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
    // The body also names fields of the task's request, which only a queued task may change.
    bool EditsRequest = false;

    bool hasMarks() const { return Starred || Tags; }
};

// Decodes the body: a JSON object with `starred` (boolean) and/or `tags` (a list of texts), and
// perhaps fields of the request (checked where they are applied). Bad tags fail with the reason;
// a body that names no field to change fails with "没有要修改的字段".
Result<TaskPatch> bindTaskPatch(std::string_view body);

} // namespace reelvane::api::binding
