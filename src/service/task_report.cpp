#include "service/task_report.h"

#include "repository/task_repository.h"
#include "service/report_csv.h"

#include <algorithm>
#include <unordered_map>

namespace reelvane::service {

namespace {

constexpr int kPageRows = 1000;

Error stopped() {
    return Error("请求已取消", Error::Kind::Cancelled);
}

Result<std::string> byIds(repository::TaskRepository& repo, std::stop_token token,
                          std::string_view apiKey, const std::vector<std::string>& ids) {
    std::string out = report_csv::header();
    const std::size_t chunk = repository::TaskRepository::kMaxReportIds;
    for (std::size_t first = 0; first < ids.size(); first += chunk) {
        if (token.stop_requested())
            return fail(stopped());
        const std::vector<std::string> part(
            ids.begin() + std::ptrdiff_t(first),
            ids.begin() + std::ptrdiff_t(std::min(ids.size(), first + chunk)));
        auto rows = TRY(repo.ReportRows(apiKey, part));
        std::unordered_map<std::string_view, const repository::TaskReportRow*> found;
        for (const auto& row : rows)
            found.emplace(row.ID, &row);
        // The order asked for; an id named twice is reported once.
        for (const auto& id : part)
            if (auto it = found.find(id); it != found.end()) {
                out += report_csv::row(*it->second);
                found.erase(it);
            }
    }
    return out;
}

} // namespace

Result<std::string> BuildTaskReport(repository::TaskRepository& repo, std::stop_token token,
                                    std::string_view apiKey, const ReportQuery& query) {
    if (query.IDs)
        return byIds(repo, token, apiKey, *query.IDs);
    std::string out = report_csv::header();
    const repository::TaskReportFilter filter{query.Provider, query.Status, query.Search};
    std::optional<repository::TaskReportCursor> after;
    do {
        if (token.stop_requested())
            return fail(stopped());
        auto page = TRY(repo.ReportPage(apiKey, filter, after, kPageRows));
        for (const auto& row : page.Rows)
            out += report_csv::row(row);
        after = std::move(page.Next);
    } while (after);
    return out;
}

} // namespace reelvane::service
