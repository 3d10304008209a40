/*
 * Draws a random UUID for an empty id, passing on any failure.
 */
#include "model/record_id.h"

#include "support/uuid.h"

namespace reelvane::model {

Status assignNewId(std::string& id) {
    if (!id.empty())
        return {};
    id = TRY(newUuidV4());
    return {};
}

} // namespace reelvane::model
