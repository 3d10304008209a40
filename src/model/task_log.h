#pragma once

#include "model/jsonb.h"
#include "support/error.h"
#include "support/time_text.h"

#include <string>
#include <string_view>

namespace reelvane::model {

// A log entry of a task (table "task_logs"); part of the schema, never written by the program.
struct TaskLog {
    std::string ID;
    std::string TaskID;
    std::string Level;
    std::string Message;
    JSONB Data;
    Timestamp CreatedAt;

    static std::string_view TableName() { return "task_logs"; }
    reelvane::Status BeforeCreate();
};

} // namespace reelvane::model
