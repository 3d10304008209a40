/*
 * Turns the text of a CSV file into records keyed by column name. splitCsv first cuts the text
 * into lines of raw fields; readBatchCsv then takes the first line as the header and pairs each
 * later line with it by position. Spaces and tabs around names and values are cut off only in that
 * second step, so quoted values lose them too.
 */
#include "cli/batch_csv.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace reelvane::cli {

namespace {

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// The fields of every line; a line break inside quotes belongs to its field.
Result<std::vector<std::vector<std::string>>> splitCsv(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    int line = 1;
    int quoteStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            quoteStart = line;
        } else if (c == ',') {
            fields.push_back(std::exchange(field, {}));
        } else if (c == '\n' || c == '\r') {
            // A carriage return with its line feed counts as one break, so the pair neither adds
            // an empty line nor moves the line count by two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            fields.push_back(std::exchange(field, {}));
            lines.push_back(std::exchange(fields, {}));
            ++line;
        } else {
            field += c;
        }
    }
    if (quoted)
        return fail(fmt::format("第 {} 行: 引号没有闭合", quoteStart));
    // A last line without a line break still counts; after a final break both are empty and
    // nothing is added.
    if (!field.empty() || !fields.empty()) {
        fields.push_back(std::move(field));
        lines.push_back(std::move(fields));
    }
    return lines;
}

} // namespace

Result<std::vector<CsvRecord>> readBatchCsv(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const auto lines = TRY(splitCsv(text));
    if (lines.empty())
        return fail("CSV 文件是空的");
    std::vector<std::string> header;
    for (const auto& name : lines.front())
        header.push_back(trimmed(name));
    if (std::ranges::find(header, "prompt") == header.end())
        return fail("第 1 行: 缺少 prompt 列");

    std::vector<CsvRecord> records;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const auto& fields = lines[n];
        CsvRecord record;
        // Fields beyond the header are ignored, and columns a short line lacks stay out of the
        // record.
        for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i)
            record[header[i]] = trimmed(fields[i]);
        // Looking the prompt up adds it as empty when the line had none, so blank lines end here
        // as well.
        if (record["prompt"].empty())
            continue;
        records.push_back(std::move(record));
    }
    if (records.empty())
        return fail("CSV 文件里没有任务（prompt 列全为空）");
    return records;
}

} // namespace reelvane::cli
