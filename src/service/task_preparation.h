#pragma once

#include "model/task.h"
#include "provider/provider.h"
#include "service/task_service.h"

#include <expected>
#include <memory>
#include <string_view>

namespace reelvane::config {
struct Config;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::repository {
class ProviderRepository;
class ModelRepository;
} // namespace reelvane::repository

namespace reelvane::service {

// A request that its provider accepts, as the task row it becomes (status not yet set).
struct PreparedTask {
    model::Task task;
    std::shared_ptr<provider::Provider> provider;
};

// What every new or edited task goes through before it is stored: the provider must be
// registered and accept the parameters as received, and its provider and model rows must exist;
// then the defaults (duration 10, ratio "16:9") are written into `req` and the task record is
// built from it for the caller's key, with its expected cost when `prices` are given. A refusal
// comes back as the result to answer, without a task id.
std::expected<PreparedTask, SubmitResult>
prepareTask(const provider::Registry& registry, repository::ProviderRepository& providerRepo,
            repository::ModelRepository& modelRepo, std::string_view apiKey,
            CreateTaskRequest& req, const config::Config* prices = nullptr);

// The parameters a provider is asked to validate: the request as it is, without the image size.
provider::SubmitParams validationParams(const CreateTaskRequest& req);

// The parameters a stored task is sent with.
provider::SubmitParams storedParams(const model::Task& task);

// The request a stored task was made from, as an edit starts from it.
CreateTaskRequest storedRequest(const model::Task& task);

} // namespace reelvane::service
