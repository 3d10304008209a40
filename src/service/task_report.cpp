/*
 * Produces a CSV report piece by piece, with at most one repository read behind each block of
 * rows. An empty piece is the end mark, so Next must never pass on an empty block while more
 * remains. Where the stream stands lives in its members: an index into the id list when ids were
 * given, otherwise the cursor of the last page. BuildTaskReport drains the same stream into one
 * string, so both ways give the same text.
 */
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

} // namespace

TaskReportStream::TaskReportStream(std::shared_ptr<repository::TaskRepository> repo,
                                   std::string apiKey, ReportQuery query)
    : repo_(std::move(repo)), apiKey_(std::move(apiKey)), query_(std::move(query)) {}

Result<std::string> TaskReportStream::Next(std::stop_token token) {
    if (token.stop_requested())
        return fail(stopped());
    // The header goes out before any database read, so a report that matches no task still holds
    // it.
    if (!started_) {
        started_ = true;
        return report_csv::header();
    }
    if (done_)
        return std::string();
    auto piece = query_.IDs ? nextByIds() : nextPage();
    // A page that holds no row of the key (ids of other keys) is no end: go on to the next.
    while (piece && piece->empty() && !done_) {
        if (token.stop_requested())
            return fail(stopped());
        piece = query_.IDs ? nextByIds() : nextPage();
    }
    return piece;
}

Result<std::string> TaskReportStream::nextByIds() {
    const auto& ids = *query_.IDs;
    const std::size_t first = nextId_;
    // A list of twice the limit plus one id takes three reads, the last for a single id.
    const std::size_t end = std::min(ids.size(), first + repository::TaskRepository::kMaxReportIds);
    nextId_ = end;
    done_ = end == ids.size();
    // Only an empty id list gets here: it yields the header alone and does not fall back to all
    // tasks.
    if (first == end)
        return std::string();
    const std::vector<std::string> part(ids.begin() + std::ptrdiff_t(first),
                                        ids.begin() + std::ptrdiff_t(end));
    auto rows = repo_->ReportRows(apiKey_, part);
    if (!rows)
        return fail(rows.error());
    // The keys are views into the rows' own ids, so `rows` must outlive this map unchanged.
    std::unordered_map<std::string_view, const repository::TaskReportRow*> found;
    for (const auto& row : *rows)
        found.emplace(row.ID, &row);
    // The order asked for; an id named twice in one part is reported once.
    std::string out;
    for (const auto& id : part)
        if (auto it = found.find(id); it != found.end()) {
            out += report_csv::row(*it->second);
            found.erase(it);
        }
    return out;
}

Result<std::string> TaskReportStream::nextPage() {
    const repository::TaskReportFilter filter{query_.Provider, query_.Status, query_.Search};
    auto page = repo_->ReportPage(apiKey_, filter, after_, kPageRows);
    if (!page)
        return fail(page.error());
    std::string out;
    for (const auto& row : page->Rows)
        out += report_csv::row(row);
    // Reached only after a successful read; a failed page leaves the cursor where it was. No
    // further cursor means this was the last page, known without another read.
    after_ = std::move(page->Next);
    done_ = !after_;
    return out;
}

Result<std::string> BuildTaskReport(std::shared_ptr<repository::TaskRepository> repo,
                                    std::stop_token token, std::string_view apiKey,
                                    const ReportQuery& query) {
    TaskReportStream stream(std::move(repo), std::string(apiKey), query);
    std::string out;
    while (true) {
        auto piece = stream.Next(token);
        if (!piece)
            return fail(piece.error());
        if (piece->empty())
            return out;
        out += *piece;
    }
}

} // namespace reelvane::service
