/*
 * Gives a new task its id through the shared assignNewId.
 */
#include "model/task.h"

#include "model/record_id.h"

namespace reelvane::model {

Status Task::BeforeCreate() {
    return assignNewId(ID);
}

} // namespace reelvane::model
