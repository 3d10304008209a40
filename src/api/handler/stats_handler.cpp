/*
 * Answers with the task statistics of the request's access key, handing the optional provider
 * filter to the repository and the repository's result to the JSON writer.
 */
#include "api/handler/stats_handler.h"

#include "repository/task_repository.h"

namespace reelvane::api::handler {

StatsHandler::StatsHandler(std::shared_ptr<repository::TaskRepository> taskRepo)
    : taskRepo_(std::move(taskRepo)) {}

Response StatsHandler::Get(Request& req) {
    // A missing parameter and an empty one both reach the repository as "".
    const auto provider = req.queryParam("provider").value_or("");
    return Response::json(200,
                          repository::toJson(taskRepo_->GetStatsByAPIKey(req.apiKey, provider)));
}

std::shared_ptr<StatsHandler>
NewStatsHandler(std::shared_ptr<repository::TaskRepository> taskRepo) {
    return std::make_shared<StatsHandler>(std::move(taskRepo));
}

} // namespace reelvane::api::handler
