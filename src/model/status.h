#pragma once

#include <string_view>

namespace reelvane::model {

// The texts of a task's `status` column. A row may hold any text; these are the ones the program
// writes and understands.
struct TaskStatus {
    // Stored and waiting for the program's own queue to send it; not yet known to any gateway.
    static constexpr std::string_view Queued = "queued";
    static constexpr std::string_view Pending = "pending";
    static constexpr std::string_view Submitted = "submitted";
    static constexpr std::string_view Processing = "processing";
    static constexpr std::string_view Completed = "completed";
    static constexpr std::string_view Failed = "failed";
    static constexpr std::string_view Cancelled = "cancelled";

    static bool isFinal(std::string_view s) {
        return s == Completed || s == Failed || s == Cancelled;
    }
};

// The texts of a task's `download_status` column.
struct DownloadStatus {
    static constexpr std::string_view Pending = "pending";
    static constexpr std::string_view Downloading = "downloading";
    static constexpr std::string_view Completed = "completed";
    static constexpr std::string_view Failed = "failed";
    static constexpr std::string_view Skipped = "skipped";
    // The files were cleaned up; the task may be downloaded again.
    static constexpr std::string_view Removed = "removed";
};

} // namespace reelvane::model
