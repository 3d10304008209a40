#include "repository/task_repository.h"

namespace reelvane::repository {

Result<std::vector<TagCount>> TaskRepository::ListTags(std::string_view apiKey) {
    // min(tag): one spelling of a tag kept in several cases, the same at every call.
    static constexpr std::string_view sql =
        "SELECT min(tag), count(*) AS n FROM task_tags WHERE api_key = ? GROUP BY tag_key "
        "ORDER BY n DESC, tag_key";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey);
    std::vector<TagCount> out;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        out.push_back({st->columnText(0), st->columnInt(1)});
    }
}

} // namespace reelvane::repository
