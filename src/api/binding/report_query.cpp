/*
 * Turns a request into the filters and optional id list of a report. The filters are bound first,
 * whatever the method; the ids then come from the body of a POST, or from the query string for
 * other methods. Both sources pass their ids through the same check, and the first bad one fails
 * the whole bind.
 */
#include "api/binding/report_query.h"

#include "api/binding/json_body.h"
#include "api/binding/list_query.h"
#include "api/http_types.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::api::binding {

namespace {

// A task id is 36 characters; anything much longer is no id of ours.
constexpr std::size_t kMaxIdLength = 64;

Error tooMany() {
    return Error(fmt::format("导出的任务 ID 过多，最多 {} 个", kMaxReportIds));
}

Status checkId(std::string_view id) {
    if (id.empty() || id.size() > kMaxIdLength)
        return fail("任务 ID 无效");
    return {};
}

Result<std::vector<std::string>> idsFromQuery(std::string_view text) {
    std::vector<std::string> ids;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view id = text.substr(0, comma);
        TRY(checkId(id));
        if (ids.size() == kMaxReportIds)
            return fail(tooMany());
        ids.emplace_back(id);
        if (comma == std::string_view::npos)
            return ids;
        // An id must follow each comma, so "a,b," fails on the empty text after the last one.
        text.remove_prefix(comma + 1);
    }
}

Result<std::vector<std::string>> idsFromBody(std::string_view body) {
    const boost::json::value doc = TRY(parseJsonBody(body, [](const JsonShape& shape) -> Status {
        // The body's cap is applied here, before any id is copied. The count takes in the outer
        // object and its array, so 10,000 ids make 10,002 values.
        if (shape.values > kMaxReportIds + 2)
            return fail(tooMany());
        return {};
    }));
    const auto* object = doc.if_object();
    const auto* list = object ? object->if_contains("ids") : nullptr;
    if (!list || !list->is_array())
        return fail(R"(请求体应为 {"ids":["任务 ID", ...]})");
    std::vector<std::string> ids;
    for (const auto& value : list->get_array()) {
        if (!value.is_string())
            return fail("任务 ID 无效");
        const std::string_view id = value.get_string();
        TRY(checkId(id));
        ids.emplace_back(id);
    }
    return ids;
}

} // namespace

Result<service::ReportQuery> bindReportQuery(const Request& req) {
    auto list = TRY(bindListQuery(req));
    service::ReportQuery query{std::move(list.Provider), std::move(list.Status),
                               std::move(list.Search), std::nullopt};
    // A POST must carry the list, though it may be empty; with other methods a missing `ids`
    // leaves IDs unset.
    if (req.method == "POST") {
        query.IDs = TRY(idsFromBody(req.body));
    } else if (auto ids = req.queryParam("ids")) {
        query.IDs = TRY(idsFromQuery(*ids));
    }
    return query;
}

} // namespace reelvane::api::binding
