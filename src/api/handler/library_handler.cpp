/*
 * Answers the library routes by joining the stored tasks with the folders named in the settings.
 * Storage and Cleanup start from one folder list, built anew for each request, from which Cleanup
 * drops the unfinished downloads. PatchTask can do two writes in a fixed order, first the injected
 * request edit and then the marks, and merges both outcomes into one answer.
 */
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
                               std::filesystem::path partialDir, Handler requestEdit)
    : taskRepo_(std::move(taskRepo)), eventBus_(std::move(eventBus)),
      settings_(std::move(settings)), partialDir_(std::move(partialDir)),
      requestEdit_(std::move(requestEdit)) {}

// The paths come from the current snapshot at each call, so a folder changed in the settings
// counts from the next request on. The names matter too: Cleanup picks out "partial" by its name.
std::vector<library::Folder> LibraryHandler::folders() const {
    const auto cfg = settings_->snapshot();
    std::vector<library::Folder> out{{"videos", cfg->VideoDir},
                                     {"thumbnails", cfg->ThumbDir},
                                     {"images", cfg->ImageDir}};
    // With no folder given for partial downloads, the list holds just the three media folders.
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
    // Stays empty when the patch touches only marks; whether it is set later decides the form of
    // the answer.
    std::optional<Response> edited;
    if (patch->EditsRequest) {
        if (!requestEdit_)
            return Response::error(409, "只能修改排队中的任务");
        edited = requestEdit_(req);
        // A refused edit is passed on unchanged and leaves the marks unwritten; an edit without
        // marks needs nothing more, so its answer is final too.
        if (edited->status != 200 || !patch->hasMarks())
            return std::move(*edited);
    }
    auto task = service::ApplyTaskMarks(*taskRepo_, eventBus_.get(), req.apiKey, req.param("id"),
                                        {patch->Starred, patch->Tags});
    if (!task && task.error().isNotFound())
        return Response::error(404, "任务不存在");
    if (!task)
        return Response::error(500, task.error().text);
    if (!edited)
        return Response::json(200, model::toJson(*task));
    // The edit's answer knows the queue position; the marks come from the later write.
    boost::system::error_code ec;
    // The error_code overload reports bad JSON without throwing; the task itself is then the
    // answer, since both writes are already done.
    auto answer = json::parse(edited->body, ec);
    if (ec || !answer.is_object())
        return Response::json(200, model::toJson(*task));
    const auto marked = model::toJson(*task);
    // Only these three fields are replaced, so the rest of the edit's answer survives. at() throws
    // on an absent key, so the task's JSON form must keep holding all three.
    answer.as_object()["starred"] = marked.at("starred");
    answer.as_object()["tags"] = marked.at("tags");
    answer.as_object()["updatedAt"] = marked.at("updatedAt");
    return Response::json(200, answer);
}

Response LibraryHandler::ListTags(Request& req) {
    auto tags = taskRepo_->ListTags(req.apiKey);
    if (!tags)
        return Response::error(500, tags.error().text);
    // With no tags in use the loop adds nothing and the answer is {"tags":[]}.
    json::array list;
    for (const auto& t : *tags)
        list.emplace_back(json::object{{"tag", t.Tag}, {"count", t.Count}});
    return Response::json(200, json::object{{"tags", std::move(list)}});
}

std::shared_ptr<LibraryHandler>
NewLibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                  std::shared_ptr<eventbus::ChannelBus> eventBus,
                  std::shared_ptr<config::ConfigStore> settings,
                  std::filesystem::path partialDir, Handler requestEdit) {
    return std::make_shared<LibraryHandler>(std::move(taskRepo), std::move(eventBus),
                                            std::move(settings), std::move(partialDir),
                                            std::move(requestEdit));
}

} // namespace reelvane::api::handler
