/*
 * Carries out what a key's user asks of the queue, and reports its state with a guess of the time
 * left. Move, Edit and RetryFailed change stored tasks through the repository, then call Queued so
 * that the sender looks again; Move and Edit also publish the task. Whether a task is still queued
 * is decided by the repository's write, not by an earlier read, because the sender may claim it
 * meanwhile. State joins the sender's pause state, the key's counts and the medians of
 * ComputeEstimates, which estimateQueueSeconds turns into one number.
 */
#include "service/queue_control.h"

#include "config/config_store.h"
#include "database/column_codec.h"
#include "eventbus/channel_bus.h"
#include "httputil/host_limiter.h"
#include "model/status.h"
#include "provider/registry.h"
#include "queue/handlers/task_update_message.h"
#include "repository/task_repository.h"
#include "service/estimates.h"
#include "service/queue_sender.h"
#include "service/task_preparation.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <cmath>
#include <map>

namespace reelvane::service {

namespace {

constexpr std::string_view MsgTaskNotFound = "任务不存在";
constexpr std::string_view MsgNotQueued = "只能修改排队中的任务";
constexpr std::string_view MsgMovedFront = "已移到队列最前";
constexpr std::string_view MsgMovedBack = "已移到队列最后";

using database::Value;

Value textOrNull(const std::optional<std::string>& v) {
    return v ? Value(*v) : Value();
}

// Every request field of the task, as an edit writes them at once.
repository::TaskColumns requestColumns(const model::Task& t) {
    // An optional without a value is written as null rather than left out, so a style or cost that
    // the edited task no longer has does not stay behind from the old one.
    return {
        {"provider_id", t.ProviderID},
        {"model_id", t.ModelID},
        {"prompt", t.Prompt},
        {"duration", t.Duration},
        {"aspect_ratio", t.AspectRatio},
        {"image_urls", database::encodeStringArray(t.ImageURLs)},
        {"local_image_urls", database::encodeStringArray(t.LocalImageURLs)},
        {"watermark", t.Watermark},
        {"thumbnail", t.Thumbnail},
        {"private", t.Private},
        {"style", textOrNull(t.Style)},
        {"image_size", textOrNull(t.ImageSize)},
        {"storyboard", t.Storyboard},
        {"actor_video_url", textOrNull(t.ActorVideoURL)},
        {"actor_video_timestamp", textOrNull(t.ActorVideoTimestamp)},
        {"cost_micros", t.CostMicros ? database::Value(*t.CostMicros) : database::Value()},
        {"cost_unit", textOrNull(t.CostUnit)},
    };
}

ControlResult outcome(ControlResult::Code code, std::string_view text) {
    return ControlResult{code, std::string(text), {}};
}

} // namespace

boost::json::object toJson(const QueueStatus& s) {
    boost::json::array providers;
    for (const auto& name : s.PausedProviders)
        providers.emplace_back(name);
    boost::json::object o;
    o.emplace("paused", s.Paused);
    // The key stays in the answer with null when there is nothing to tell, so a reader can count
    // on finding it; etaSeconds below does the same.
    if (s.PauseReason.empty())
        o.emplace("pauseReason", nullptr);
    else
        o.emplace("pauseReason", s.PauseReason);
    o.emplace("pausedProviders", std::move(providers));
    o.emplace("queued", s.Queued);
    o.emplace("sending", s.Sending);
    if (s.EtaSeconds)
        o.emplace("etaSeconds", *s.EtaSeconds);
    else
        o.emplace("etaSeconds", nullptr);
    return o;
}

// With two jobs at once, say origin x has 4 tasks of median 60 and 2 without one, and origin y has
// 1 of median 120. The fallback is (60 + 120) / 2 = 90, so x needs (240 + 180) / 2 = 210 seconds,
// y needs 60, and the answer is 210.
std::optional<int64_t> estimateQueueSeconds(const std::vector<QueuedWork>& work, int concurrency) {
    double knownSum = 0;
    int known = 0;
    for (const auto& w : work)
        if (w.MedianSeconds) {
            knownSum += *w.MedianSeconds;
            ++known;
        }
    if (known == 0)
        return std::nullopt;
    // Each entry with a median counts once here, however many tasks it has queued.
    const double fallback = knownSum / known;
    std::map<std::string, double> perOrigin;
    for (const auto& w : work)
        perOrigin[w.Origin] += double(w.Count) * w.MedianSeconds.value_or(fallback);
    double longest = 0;
    for (const auto& [origin, seconds] : perOrigin)
        longest = std::max(longest, seconds / double(std::max(1, concurrency)));
    return std::llround(longest);
}

QueueControl::QueueControl(std::shared_ptr<repository::TaskRepository> taskRepo,
                           std::shared_ptr<repository::ProviderRepository> providerRepo,
                           std::shared_ptr<repository::ModelRepository> modelRepo,
                           std::shared_ptr<provider::Registry> registry,
                           std::shared_ptr<QueueSender> sender,
                           std::shared_ptr<eventbus::ChannelBus> eventBus,
                           std::shared_ptr<config::ConfigStore> settings)
    : taskRepo_(std::move(taskRepo)), providerRepo_(std::move(providerRepo)),
      modelRepo_(std::move(modelRepo)), registry_(std::move(registry)), sender_(std::move(sender)),
      eventBus_(std::move(eventBus)), settings_(std::move(settings)) {}

ControlResult QueueControl::Move(std::string_view apiKey, std::string_view taskId, bool front) {
    auto moved = taskRepo_->MoveQueued(taskId, apiKey, front);
    if (!moved)
        return outcome(ControlResult::Code::Failed, moved.error().text);
    // The move reports only that nothing was moved, so a second read finds the reason: the task is
    // not there, it cannot be read, or it is there but not queued.
    if (!*moved) {
        const auto task = taskRepo_->GetByIDAndAPIKey(taskId, apiKey);
        if (!task && task.error().isNotFound())
            return outcome(ControlResult::Code::NotFound, MsgTaskNotFound);
        if (!task)
            return outcome(ControlResult::Code::Failed, task.error().text);
        return outcome(ControlResult::Code::Conflict, MsgNotQueued);
    }
    Queued();
    queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, taskId);
    return outcome(ControlResult::Code::Done, front ? MsgMovedFront : MsgMovedBack);
}

EditResult QueueControl::Edit(std::string_view apiKey, std::string_view taskId,
                              const std::function<reelvane::Status(CreateTaskRequest&)>& patch) {
    EditResult result;
    auto stored = taskRepo_->GetByIDAndAPIKey(taskId, apiKey);
    if (!stored) {
        result.code =
            stored.error().isNotFound() ? EditResult::Code::NotFound : EditResult::Code::Failed;
        result.text =
            stored.error().isNotFound() ? std::string(MsgTaskNotFound) : stored.error().text;
        return result;
    }
    // An early answer that spares the patch and the provider's checks; the guarded write below
    // decides.
    if (stored->Status != model::TaskStatus::Queued) {
        result.code = EditResult::Code::Conflict;
        result.text = MsgNotQueued;
        return result;
    }
    // The patch works on a request rebuilt from the stored task, so it needs to touch only the
    // changed fields while the request is checked as a whole.
    CreateTaskRequest req = storedRequest(*stored);
    if (auto st = patch(req); !st) {
        result.code = EditResult::Code::Invalid;
        result.text = st.error().text;
        return result;
    }
    const auto cfg = settings_->snapshot();
    auto prepared = prepareTask(*registry_, *providerRepo_, *modelRepo_, apiKey, req, cfg.get());
    if (!prepared) {
        result.code = EditResult::Code::Invalid;
        result.errors = std::move(prepared.error().Errors);
        result.text = prepared.error().Error.empty()
                          ? fmt::format("{}", fmt::join(result.errors, "\n"))
                          : prepared.error().Error;
        return result;
    }
    // The task can be sent or cancelled while the edit is being prepared, so the write itself asks
    // for the queued status and the key again.
    const repository::TaskGuard stillQueued{
        {model::TaskStatus::Queued}, std::nullopt, std::string(apiKey)};
    auto edited = taskRepo_->UpdateGuarded(taskId, stillQueued, requestColumns(prepared->task));
    if (!edited) {
        result.code = EditResult::Code::Failed;
        result.text = edited.error().text;
        return result;
    }
    if (!*edited) {
        result.code = EditResult::Code::Conflict;
        result.text = MsgNotQueued;
        return result;
    }
    // The edit is stored by now, so a failed read here does not turn the result into a failure.
    auto now = taskRepo_->GetByIDAndAPIKey(taskId, apiKey);
    if (now) {
        std::vector<model::Task> one{std::move(*now)};
        (void)taskRepo_->FillQueuePositions(one);
        result.task = std::move(one.front());
    }
    Queued();
    queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, taskId);
    return result;
}

Result<int64_t> QueueControl::RetryFailed(std::string_view apiKey, std::string_view provider) {
    // The retry route's rules: a task whose provider or model is gone stays as it is.
    auto count = taskRepo_->RequeueFailed(
        apiKey, provider,
        [&](const model::Task& task) -> std::optional<std::vector<model::TaskLog>> {
            // Returning none skips the task; otherwise the returned logs carry its earlier outcome
            // along. The provider is tested for null before its name is read.
            if (!task.Provider || !registry_->Has(task.Provider->Name) || !task.Model)
                return std::nullopt;
            return earlierOutcome(task);
        });
    // A failed or empty retry gives the sender nothing new to look for.
    if (count && *count > 0)
        Queued();
    return count;
}

void QueueControl::Queued() {
    if (sender_)
        sender_->Wake();
}

bool QueueControl::KnowsProvider(std::string_view provider) const {
    return registry_->Has(provider);
}

Result<QueueStatus> QueueControl::State(std::string_view apiKey) {
    QueueStatus status;
    // Without a sender the status keeps its defaults and reads as not paused.
    if (sender_) {
        auto pause = sender_->PauseState();
        status.Paused = pause.paused;
        if (pause.paused)
            status.PauseReason = pause.byBudget ? kPauseByBudget : kPauseByUser;
        status.PausedProviders = std::move(pause.pausedProviders);
    }
    const auto counts = taskRepo_->GetStatsByAPIKey(apiKey, "");
    status.Queued = counts.Queued;
    status.Sending = counts.Pending;
    // With nothing queued there is no time to guess, so both reads below are skipped and
    // EtaSeconds stays empty.
    if (status.Queued == 0)
        return status;

    const auto byModel = TRY(taskRepo_->CountQueuedByModel(apiKey));
    const auto estimates = TRY(ComputeEstimates(*taskRepo_, apiKey));
    std::vector<QueuedWork> work;
    for (const auto& queued : byModel) {
        QueuedWork w;
        w.Count = queued.Count;
        // Tasks of a provider the registry lacks share the empty origin, so they still count
        // toward the time.
        if (const auto prov = registry_->Get(queued.Provider))
            w.Origin = httputil::originOf(prov->GatewayURL());
        // No match, or one with too few samples, leaves the median empty, and estimateQueueSeconds
        // falls back to the mean.
        for (const auto& e : estimates)
            if (e.Provider == queued.Provider && e.Model == queued.Model)
                w.MedianSeconds = e.MedianSeconds;
        work.push_back(std::move(w));
    }
    status.EtaSeconds = estimateQueueSeconds(work, settings_->snapshot()->GatewayConcurrency);
    return status;
}

} // namespace reelvane::service
