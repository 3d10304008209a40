/*
 * Fills an empty record id with a fresh UUID and passes on a failure before the id is touched.
 */
#include "model/record_id.h"

#include "support/uuid.h"

namespace reelvane::model {

Status assignNewId(std::string& id) {
    if (!id.empty())
        return {};
    auto uuid = newUuidV4();
    if (!uuid)
        return fail(uuid.error());
    id = std::move(*uuid);
    return {};
}

} // namespace reelvane::model
