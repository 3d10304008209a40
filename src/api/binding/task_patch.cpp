/*
 * Decodes a patch body into the marks it sets and a flag for request fields, failing at the first
 * bad value and refusing a body that changes nothing.
 */
#include "api/binding/task_patch.h"

#include "api/binding/create_task.h"
#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"
#include "model/tags.h"

#include <boost/json.hpp>

namespace reelvane::api::binding {

Result<TaskPatch> bindTaskPatch(std::string_view body) {
    auto parsed = TRY(parseJsonBody(body));
    if (!parsed.is_object())
        return fail(wrongType("TaskPatch", "object", parsed));
    ObjectReader reader(parsed.get_object(), "TaskPatch");
    TaskPatch patch;
    if (const auto* v = reader.find("starred")) {
        auto starred = TRY(readBool(*v, reader.where("starred")));
        patch.Starred = starred;
    }
    if (const auto* v = reader.find("tags")) {
        auto tags = TRY(readTextList(*v, reader.where("tags")));
        auto normalized = TRY(model::normalizeTags(tags));
        patch.Tags = std::move(normalized);
    }
    patch.EditsRequest = holdsRequestFields(parsed.get_object());
    // Presence counts here, not the value: {"starred":false} is a change, since the optional is
    // set and holds false.
    if (!patch.hasMarks() && !patch.EditsRequest)
        return fail("没有要修改的字段");
    return patch;
}

} // namespace reelvane::api::binding
