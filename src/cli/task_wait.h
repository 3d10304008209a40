#pragma once

#include "cli/exit_codes.h"

#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reelvane::cli {

// Where waiting learns how tasks stand.
struct TaskFeed {
    // A task's whole record, read from the program.
    std::function<Outcome<boost::json::object>(const std::string& id)> read;
    // The next live update of some task (its id and the fields that changed); none when nothing
    // came for a while, and every task still waited for is then read again.
    std::function<std::optional<boost::json::object>()> next;
};

// Follows `ids` until each has ended (with `needFile`, until a completed one's file has been
// fetched by the program too). A task is read when the wait starts and when it ends; in between
// only the live updates are listened to. `changed` sees every new state with whether it is the
// last. The last record of each task, by id.
Outcome<std::map<std::string, boost::json::object>>
followTasks(const std::vector<std::string>& ids, bool needFile, const TaskFeed& feed,
            const std::function<void(const boost::json::object& task, bool ended)>& changed);

} // namespace reelvane::cli
