#include "api/handler/library_handler.h"

#include "api/binding/cleanup_request.h"
#include "api/binding/task_patch.h"
#include "config/config_store.h"
#include "library/cleanup.h"
#include "library/storage.h"
#include "model/json_form.h"
#include "repository/task_repository.h"
#include "service/task_marks.h"

#include <boost/json.hpp>

namespace reelvane::api::handler {

namespace json = boost::json;

LibraryHandler::LibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                               std::shared_ptr<eventbus::ChannelBus> eventBus,
                               std::shared_ptr<config::ConfigStore> settings,
                               std::filesystem::path partialDir)
    : taskRepo_(std::move(taskRepo)), eventBus_(std::move(eventBus)),
      settings_(std::move(settings)), partialDir_(std::move(partialDir)) {}

std::vector<library::Folder> LibraryHandler::folders() const {
    const auto cfg = settings_->snapshot();
    std::vector<library::Folder> out{{"videos", cfg->VideoDir},
                                     {"thumbnails", cfg->ThumbDir},
                                     {"images", cfg->ImageDir}};
    if (!partialDir_.empty())
        out.push_back({"partial", partialDir_});
    return out;
}

Response LibraryHandler::Storage(Request&) {
    return Response::json(200, library::toJson(library::measureStorage(folders())));
}

Response LibraryHandler::Cleanup(Request& req) {
    auto request = binding::bindCleanupRequest(req.body);
    if (!request)
        return Response::error(400, request.error().text);
    // Unfinished downloads are no files to clean up: only the three media folders count.
    auto media = folders();
    std::erase_if(media, [](const library::Folder& f) { return f.name == "partial"; });
    auto result = library::cleanUp(*taskRepo_, media, req.apiKey, *request, nowUtc());
    if (!result)
        return Response::error(500, result.error().text);
    return Response::json(200, library::toJson(*result));
}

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
                  std::shared_ptr<eventbus::ChannelBus> eventBus,
                  std::shared_ptr<config::ConfigStore> settings,
                  std::filesystem::path partialDir) {
    return std::make_shared<LibraryHandler>(std::move(taskRepo), std::move(eventBus),
                                            std::move(settings), std::move(partialDir));
}

} // namespace reelvane::api::handler
