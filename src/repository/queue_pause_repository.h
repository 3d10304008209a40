#pragma once

#include "database/sqlite.h"
#include "support/error.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::repository {

// One pause of the queue that a restart keeps: of the whole queue (empty scope) or of one
// provider, with the reason it was paused for.
struct QueuePauseRow {
    std::string Scope;
    std::string Reason;
};

// The table of kept queue pauses; safe to use from any thread.
class QueuePauseRepository {
public:
    explicit QueuePauseRepository(std::shared_ptr<database::Database> db) : db_(std::move(db)) {}

    Result<std::vector<QueuePauseRow>> List();
    // Keeps the pause of `scope`, replacing an earlier reason.
    Status Set(std::string_view scope, std::string_view reason);
    Status Clear(std::string_view scope);

private:
    std::shared_ptr<database::Database> db_;
};

} // namespace reelvane::repository
