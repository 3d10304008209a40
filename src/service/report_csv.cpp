/*
 * Builds the CSV text of the task report as separate strings: header() gives the opening line, and
 * row() gives one line for each task. Free text from a task passes through field(), which first
 * defuses a formula start and then applies CSV quoting. Status labels and times are joined in
 * unquoted, since their own characters never include a comma, a quote or a line break. Nothing is
 * kept between calls, so the caller decides the order and must put header() first for the
 * byte-order mark to open the output.
 */
#include "service/report_csv.h"

#include "model/status.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace reelvane::service::report_csv {

namespace {

constexpr std::array<std::string_view, 8> kColumns = {"提示词",   "状态", "任务 ID",  "外部 ID",
                                                      "本地文件", "错误", "创建时间", "完成时间"};

// What a spreadsheet passes over before it looks for a formula sign: blanks, line breaks, the
// byte-order mark, and the no-break and ideographic spaces.
std::string_view skipLeadingBlanks(std::string_view text) {
    // These blanks are several bytes long in UTF-8, so they are matched as whole sequences. The
    // loop allows any mix: a no-break space, a space and "=1" lose two bytes, then one, leaving
    // "=1".
    constexpr std::string_view kWideBlanks[] = {"\xEF\xBB\xBF", "\xC2\xA0", "\xE3\x80\x80"};
    while (!text.empty()) {
        if (std::string_view(" \t\r\n\v\f").find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
            continue;
        }
        const auto wide = std::ranges::find_if(
            kWideBlanks, [&](std::string_view blank) { return text.starts_with(blank); });
        if (wide == std::end(kWideBlanks))
            break;
        text.remove_prefix(wide->size());
    }
    return text;
}

bool startsFormula(std::string_view text) {
    // Tested before the skip, which would remove both characters: a tab followed by "abc" counts
    // as a formula start, although "abc" alone does not.
    if (text.starts_with('\t') || text.starts_with('\r'))
        return true;
    text = skipLeadingBlanks(text);
    return !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos;
}

} // namespace

std::string field(std::string_view text) {
    std::string value;
    if (startsFormula(text))
        value += '\'';
    value += text;
    // The guarded value is searched, so both measures can apply: =A1,"x" becomes '=A1,"x" and then
    // "'=A1,""x""".
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string header() {
    std::string out(kBom);
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0)
            out += ',';
        out += kColumns[i];
    }
    out += "\r\n";
    return out;
}

std::string_view statusLabel(std::string_view status) {
    using model::TaskStatus;
    if (status == TaskStatus::Submitted)
        return "已提交";
    if (status == TaskStatus::Processing)
        return "处理中";
    if (status == TaskStatus::Completed)
        return "已完成";
    if (status == TaskStatus::Failed)
        return "失败";
    if (status == TaskStatus::Cancelled)
        return "已取消";
    return "等待中";
}

std::string localTime(const Timestamp& t) {
    using namespace std::chrono;
    const auto at = time_point_cast<system_clock::duration>(t.at);
    // Adding the offset first makes the day split below fall at local midnight: at +08:00, 20:30
    // UTC on 31 December reads 04:30 on 1 January. Rounding down, not toward zero, keeps the time
    // of day non-negative before 1970 too.
    const auto local = floor<seconds>(t.at) + localOffset(at);
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss hms{local - day};
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", int(ymd.year()),
                       unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(),
                       hms.minutes().count(), hms.seconds().count());
}

std::string row(const repository::TaskReportRow& task) {
    const auto opt = [](const std::optional<std::string>& v) {
        return field(v.value_or(std::string()));
    };
    return fmt::format("{},{},{},{},{},{},{},{}\r\n", field(task.Prompt), statusLabel(task.Status),
                       field(task.ID), opt(task.ExternalTaskID), opt(task.LocalVideoPath),
                       opt(task.ErrorMessage), localTime(task.CreatedAt),
                       task.CompletedAt ? localTime(*task.CompletedAt) : std::string());
}

} // namespace reelvane::service::report_csv
