/*
 * Gives a log entry its id through the shared assignNewId().
 */
#include "model/task_log.h"

#include "model/record_id.h"

namespace reelvane::model {

Status TaskLog::BeforeCreate() {
    return assignNewId(ID);
}

} // namespace reelvane::model
