#pragma once

#include "repository/task_repository.h"
#include "support/error.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::service {

// What a report holds: the key's tasks meeting the list's filters, or, when `IDs` is set, the
// key's tasks among those ids in their order.
struct ReportQuery {
    std::string Provider;
    std::string Status;
    std::string Search;
    std::optional<std::vector<std::string>> IDs;
};

// The report as CSV text (report_csv), made a piece at a time: the header first, then a page of
// rows per call, each read by its own statement, so other requests get the database between
// pages and a report of any size holds one page at a time.
class TaskReportStream {
public:
    TaskReportStream(std::shared_ptr<repository::TaskRepository> repo, std::string apiKey,
                     ReportQuery query);

    // The next piece; empty once the report is whole. Fails once `token` is stopped.
    Result<std::string> Next(std::stop_token token);

private:
    Result<std::string> nextByIds();
    Result<std::string> nextPage();

    std::shared_ptr<repository::TaskRepository> repo_;
    std::string apiKey_;
    ReportQuery query_;
    bool started_ = false;
    bool done_ = false;
    std::optional<repository::TaskReportCursor> after_;
    std::size_t nextId_ = 0;
};

// The whole report at once. Stops with an error once `token` is stopped.
Result<std::string> BuildTaskReport(std::shared_ptr<repository::TaskRepository> repo,
                                    std::stop_token token, std::string_view apiKey,
                                    const ReportQuery& query);

} // namespace reelvane::service
