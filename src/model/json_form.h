#pragma once

#include "model/provider.h"
#include "model/task.h"
#include "model/task_log.h"

#include <boost/json/object.hpp>

// The JSON form in which records are sent to the pages: keys in field order, optional keys left
// out when absent or empty, date-times in RFC 3339.
namespace reelvane::model {

boost::json::object toJson(const Provider& p);
boost::json::object toJson(const Model& m);
boost::json::object toJson(const Task& t);
boost::json::object toJson(const TaskLog& l);

} // namespace reelvane::model
