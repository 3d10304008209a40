#pragma once

#include "repository/task_repository.h"

#include <string>
#include <string_view>

namespace reelvane::service {

// The CSV form of the task report: UTF-8 with a byte-order mark (spreadsheet programs otherwise
// read the Chinese as another encoding), Chinese column headers, CRLF line ends and RFC 4180
// quoting. Times are local, "yyyy-MM-dd HH:mm:ss"; statuses read as the pages show them.
namespace report_csv {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One field: quoted when it holds a comma, a quote or a line break, quotes doubled. A field that
// starts with =, +, -, @ (also after leading blanks or a byte-order mark), a tab or a carriage
// return gets a leading ' first, so that a spreadsheet shows it as text instead of running it as
// a formula.
std::string field(std::string_view text);
// The BOM and the header row.
std::string header();
// One task as a line, CRLF included.
std::string row(const repository::TaskReportRow& task);
// "已完成" for "completed" and so on; an unknown status reads as pending, as on the pages.
std::string_view statusLabel(std::string_view status);
// The local time of `t`, "yyyy-MM-dd HH:mm:ss".
std::string localTime(const Timestamp& t);

} // namespace report_csv

} // namespace reelvane::service
