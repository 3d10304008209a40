/*
 * Converts between the forms a task takes: the user's request, the stored row and the parameters a
 * provider is sent. prepareTask checks a request, fills in defaults and builds a new row with its
 * provider, but doesn't save or send it. storedRequest goes the other way, and storedParams builds
 * on it and on validationParams to send a stored task again. A field added to one conversion
 * usually has to be added to the others, or it is lost on a resend.
 */
#include "service/task_preparation.h"

#include "config/config.h"
#include "provider/geminiimg/request.h"
#include "provider/registry.h"
#include "repository/model_repository.h"
#include "repository/provider_repository.h"
#include "service/cost.h"

#include <fmt/format.h>

namespace reelvane::service {

// ImageSize is not copied here, so validation doesn't see it; storedParams adds it for the real
// submission.
provider::SubmitParams validationParams(const CreateTaskRequest& req) {
    provider::SubmitParams p;
    p.Prompt = req.Prompt;
    p.Model = req.Model;
    p.Duration = req.Duration;
    p.AspectRatio = req.AspectRatio;
    p.ImageURLs = req.ImageURLs;
    p.Watermark = req.Watermark;
    p.Thumbnail = req.Thumbnail;
    p.Private = req.Private;
    p.Style = req.Style;
    p.Storyboard = req.Storyboard;
    p.ActorVideoURL = req.ActorVideoURL;
    p.ActorVideoTimestamp = req.ActorVideoTimestamp;
    return p;
}

// Unset optional columns become empty values, the reverse of prepareTask, which leaves empty text
// unset. A style that was never given therefore comes back as "".
CreateTaskRequest storedRequest(const model::Task& task) {
    CreateTaskRequest req;
    req.Provider = task.Provider ? task.Provider->Name : std::string();
    req.Model = task.Model ? task.Model->Name : std::string();
    req.Prompt = task.Prompt;
    req.Duration = int(task.Duration);
    req.AspectRatio = task.AspectRatio;
    req.ImageURLs = task.ImageURLs.value_or(std::vector<std::string>{});
    req.LocalImageURLs = task.LocalImageURLs.value_or(std::vector<std::string>{});
    req.Watermark = task.Watermark;
    req.Thumbnail = task.Thumbnail;
    req.Private = task.Private;
    req.Style = task.Style.value_or("");
    req.Storyboard = task.Storyboard;
    req.ActorVideoURL = task.ActorVideoURL.value_or("");
    req.ActorVideoTimestamp = task.ActorVideoTimestamp.value_or("");
    req.ImageSize = task.ImageSize.value_or("");
    return req;
}

provider::SubmitParams storedParams(const model::Task& task) {
    const CreateTaskRequest req = storedRequest(task);
    provider::SubmitParams p = validationParams(req);
    p.ImageSize = req.ImageSize;
    return p;
}

std::expected<PreparedTask, SubmitResult>
prepareTask(const provider::Registry& registry, repository::ProviderRepository& providerRepo,
            repository::ModelRepository& modelRepo, std::string_view apiKey,
            CreateTaskRequest& req, const config::Config* prices) {
    // Filled in one of two ways: Errors holds the provider's list of parameter faults, Error a
    // single message for the other refusals. The first failing check ends the preparation.
    SubmitResult refused;
    auto prov = registry.Get(req.Provider);
    if (!prov) {
        refused.Error = fmt::format("不支持的渠道: {}", req.Provider);
        return std::unexpected(std::move(refused));
    }
    // Runs before the defaults are filled in, so the provider sees a duration of 0 or an empty
    // aspect ratio just as the user left it.
    if (auto v = prov->ValidateParams(validationParams(req)); !v.Valid) {
        refused.Errors = std::move(v.Errors);
        return std::unexpected(std::move(refused));
    }
    const auto providerRow = providerRepo.GetByName(req.Provider);
    if (!providerRow) {
        refused.Error = "渠道不存在";
        return std::unexpected(std::move(refused));
    }
    const auto modelRow = modelRepo.GetByName(providerRow->ID, req.Model);
    if (!modelRow) {
        refused.Error = "模型不存在";
        return std::unexpected(std::move(refused));
    }

    // `req` belongs to the caller, so the defaults show up there too. They must be set before the
    // row is filled and priced: a request with duration 0 is stored and estimated as 10.
    if (req.Duration == 0)
        req.Duration = 10;
    if (req.AspectRatio.empty())
        req.AspectRatio = "16:9";

    PreparedTask out;
    model::Task& task = out.task;
    task.APIKey = std::string(apiKey);
    task.ProviderID = providerRow->ID;
    task.ModelID = modelRow->ID;
    task.Prompt = req.Prompt;
    task.Duration = req.Duration;
    task.AspectRatio = req.AspectRatio;
    task.ImageURLs = req.ImageURLs;
    task.LocalImageURLs = req.LocalImageURLs;
    task.Watermark = req.Watermark;
    task.Thumbnail = req.Thumbnail;
    task.Private = req.Private;
    if (!req.Style.empty())
        task.Style = req.Style;
    // Kept as the gateway is sent it, so the pages can tell the picture's size.
    if (prov->Type() == provider::TypeImage)
        task.ImageSize = provider::geminiimg::normalizeImageSize(req.ImageSize);
    task.Storyboard = req.Storyboard;
    if (!req.ActorVideoURL.empty())
        task.ActorVideoURL = req.ActorVideoURL;
    if (!req.ActorVideoTimestamp.empty())
        task.ActorVideoTimestamp = req.ActorVideoTimestamp;
    task.DownloadStatus = model::DownloadStatus::Pending;
    // Without prices the cost stays unset, which means unknown and not free. The unit is stored
    // only beside a known cost, so it never stands alone.
    if (prices) {
        task.CostMicros = estimateCostMicros(*prices, req.Provider, req.Model,
                                             prov->Type() == provider::TypeImage, task.Duration);
        if (task.CostMicros && !prices->CostUnit.empty())
            task.CostUnit = prices->CostUnit;
    }
    // Moved out last, because the provider's type is still needed for the image size and the cost
    // above.
    out.provider = std::move(prov);
    return out;
}

} // namespace reelvane::service
