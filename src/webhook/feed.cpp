/*
 * Decides which bus messages become webhook events, and runs the thread that carries them from the
 * bus to the dispatcher. Each message passes through observe(), which gives one event or nothing;
 * a filled result is published at once on the same thread. The memory of announced tasks has no
 * lock, because that thread alone reads and changes it once the feed runs.
 */
#include "webhook/feed.h"

#include "eventbus/bus_message.h"
#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "notify/outcome_watch.h"
#include "webhook/dispatcher.h"

namespace reelvane::webhook {

namespace {

// Tasks remembered as announced; past it the memory starts again (a task announced twice after
// that many others is the worst outcome).
constexpr std::size_t kRememberedTasks = 50'000;

// Failed and skipped downloads count as ended too, so a completed task is announced even when no
// local file will come.
bool downloadEnded(std::string_view s) {
    using model::DownloadStatus;
    return s == DownloadStatus::Completed || s == DownloadStatus::Failed ||
           s == DownloadStatus::Skipped;
}

} // namespace

std::optional<Event> EventReader::observe(std::string_view messageJson) {
    const auto message = eventbus::readBusMessage(messageJson);
    if (!message)
        return std::nullopt;
    const std::string& type = message->type;

    if (type == notify::kBatchFinishedType)
        return Event{.name = std::string(kBatchEnded),
                     .batchId = message->text("batchId"),
                     .total = message->number("total"),
                     .completed = message->number("completed"),
                     .failed = message->number("failed"),
                     .cancelled = message->number("cancelled")};
    if (type == kQueuePausedMessage)
        return Event{.name = std::string(kQueuePaused), .reason = message->text("reason")};
    if (type != "task_update")
        return std::nullopt;

    const std::string id = message->text("id");
    const std::string status = message->text("status");
    std::string_view name;
    // A failure is announced whatever its download status, while a completed task waits until its
    // download has ended. Until then it takes the else branch, which leaves the memory alone
    // because the status is already final.
    if (status == model::TaskStatus::Failed)
        name = kTaskFailed;
    else if (status == model::TaskStatus::Completed &&
             downloadEnded(message->text("downloadStatus")))
        name = kTaskCompleted;
    else {
        // Leaving an end state (a retry) makes the next end news again.
        if (!status.empty() && !model::TaskStatus::isFinal(status))
            announced_.erase(id);
        return std::nullopt;
    }
    if (id.empty())
        return std::nullopt;
    // The status is compared as well as the id: a second "failed" is silent, but a completion
    // after a failure is news even if no status in between was seen.
    if (const auto it = announced_.find(id); it != announced_.end() && it->second == status)
        return std::nullopt;
    // Clearing comes before the insert, so the map never holds more than kRememberedTasks entries.
    if (announced_.size() >= kRememberedTasks)
        announced_.clear();
    announced_.insert_or_assign(id, status);

    // Without a lookup, or when it finds nothing, the event starts empty and still goes out with
    // what the message gives.
    Event e = lookup_ ? lookup_(id).value_or(Event{}) : Event{};
    e.name = std::string(name);
    e.taskId = id;
    e.status = status;
    // What the lookup found wins; the message only fills a gap.
    if (e.error.empty())
        e.error = message->text("errorMessage");
    if (e.localFile.empty())
        e.localFile = message->text("localVideoPath");
    return e;
}

Feed::Feed(std::shared_ptr<eventbus::ChannelBus> bus, std::shared_ptr<Dispatcher> dispatcher,
           EventReader::TaskLookup lookup)
    : bus_(std::move(bus)), dispatcher_(std::move(dispatcher)), inbox_(bus_->Subscribe()),
      reader_(std::move(lookup)), thread_([this] {
          while (auto message = inbox_->receive())
              if (auto event = reader_.observe(**message))
                  dispatcher_->publish(*event);
      }) {}

Feed::~Feed() {
    // The thread's loop ends only when receive() gives nothing, so the inbox is unsubscribed
    // before the join waits for it.
    bus_->Unsubscribe(inbox_);
    if (thread_.joinable())
        thread_.join();
}

} // namespace reelvane::webhook
