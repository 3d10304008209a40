#pragma once

// The components the background handlers hold, declared for headers that only name them.

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::model {
struct Task;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::repository {
class TaskRepository;
}
namespace reelvane::queue {
class MemoryQueue;
}
