#include "api/handler/library_handler.h"

#include "api/binding/task_patch.h"
#include "model/json_form.h"
#include "repository/task_repository.h"
#include "service/task_marks.h"

#include <boost/json.hpp>

namespace reelvane::api::handler {

namespace json = boost::json;

LibraryHandler::LibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                               std::shared_ptr<eventbus::ChannelBus> eventBus)
    : taskRepo_(std::move(taskRepo)), eventBus_(std::move(eventBus)) {}

Response LibraryHandler::PatchTask(Request& req) {
    auto patch = binding::bindTaskPatch(req.body);
    if (!patch)
        return Response::error(400, patch.error().text);
    auto task = service::ApplyTaskMarks(*taskRepo_, eventBus_.get(), req.apiKey, req.param("id"),
                                        {patch->Starred, patch->Tags});
    if (!task && task.error().isNotFound())
        return Response::error(404, "任务不存在");
    if (!task)
        return Response::error(500, task.error().text);
    return Response::json(200, model::toJson(*task));
}

Response LibraryHandler::ListTags(Request& req) {
    auto tags = taskRepo_->ListTags(req.apiKey);
    if (!tags)
        return Response::error(500, tags.error().text);
    json::array list;
    for (const auto& t : *tags)
        list.emplace_back(json::object{{"tag", t.Tag}, {"count", t.Count}});
    return Response::json(200, json::object{{"tags", std::move(list)}});
}

std::shared_ptr<LibraryHandler>
NewLibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                  std::shared_ptr<eventbus::ChannelBus> eventBus) {
    return std::make_shared<LibraryHandler>(std::move(taskRepo), std::move(eventBus));
}

} // namespace reelvane::api::handler
