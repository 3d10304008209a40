/*
 * Checks the CSV report of a key's tasks from the single field up to the paged query, then the
 * completion-time estimates drawn from the same tasks. The formatter is called on values built by
 * hand, with the process's time zone pinned where local times are printed. The report tests store
 * tasks through the fixture's repository and read them back as finished CSV lines or as raw pages
 * linked by a cursor. The estimate tests store completed tasks and compare medians and sample
 * counts.
 */
#include "repo_fixture.h"
#include "service/estimates.h"
#include "service/report_csv.h"
#include "service/task_report.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

using namespace reelvane;
namespace csv = service::report_csv;

namespace {

// 2026-01-10 08:00 UTC plus `minute` minutes, as the repository tests date their tasks.
Timestamp at(int minute, std::chrono::seconds offset = std::chrono::seconds(0)) {
    using namespace std::chrono;
    return Timestamp{sys_days(2026y / January / 10) + hours(8) + minutes(minute), offset};
}

// Local times within its life are those of a fixed zone eight hours east of UTC.
class FixedZone {
public:
    // In a POSIX TZ string the number is what is added to local time to reach UTC, so a zone eight
    // hours east has a minus sign. The setting belongs to the whole process, and tzset makes the C
    // library take it up.
    FixedZone() {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
    }
    ~FixedZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which the destructor restores by unsetting it; a TZ set to
    // empty text is put back as such.
    std::optional<std::string> saved_;
};

TEST(ReportCsv, QuotesFieldsAndDefusesFormulas) {
    struct Case {
        std::string in, out;
    };
    // A comma, a quote or a line break puts the field in quotes, and quotes inside are doubled.
    // The apostrophe before a formula sign is added first, so =1,"2" becomes "'=1,""2""" with the
    // apostrophe inside the quotes. The same signs further in, as in a=b+c, are left alone.
    const std::vector<Case> cases = {
        {"一只猫", "一只猫"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line1\nline2", "\"line1\nline2\""},
        {"line1\r\nline2", "\"line1\r\nline2\""},
        {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
        {"+86 123", "'+86 123"},
        {"-1", "'-1"},
        {"@cmd", "'@cmd"},
        {"\tx", "'\tx"},
        {"=1,\"2\"", "\"'=1,\"\"2\"\"\""},
        {"a=b+c", "a=b+c"},
        // Formula signs behind what a spreadsheet skips.
        {" =1+1", "' =1+1"},
        {"  @cmd", "'  @cmd"},
        {"\xEF\xBB\xBF=1+1", "'\xEF\xBB\xBF=1+1"},
        {"\xEF\xBB\xBF -1", "'\xEF\xBB\xBF -1"},
        {"\xC2\xA0+1", "'\xC2\xA0+1"},
        {"\xE3\x80\x80=1", "'\xE3\x80\x80=1"},
        {"\n=1", "\"'\n=1\""},
        {" a =b", " a =b"},
        {"\xEF\xBB\xBF猫", "\xEF\xBB\xBF猫"},
        {"   ", "   "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv::field(c.in), c.out) << c.in;
}

TEST(ReportCsv, HeaderRowAndLocalTimes) {
    const FixedZone zone;
    // The batch import's column names first, in the order of its template.
    EXPECT_EQ(csv::header(),
              "\xEF\xBB\xBFprompt,duration,aspectRatio,imageUrl,style,provider,model,"
              "状态,任务 ID,外部 ID,本地文件,错误,创建时间,完成时间\r\n");

    // Fields left unset come out as empty columns, so the number of commas stays the same in both
    // rows below.
    repository::TaskReportRow row;
    row.ID = "id-1";
    row.Prompt = "猫, \"狗\"";
    row.Duration = 15;
    row.AspectRatio = "9:16";
    row.ProviderName = "sora2m";
    row.ModelName = "sora-2";
    row.Status = "failed";
    row.ErrorMessage = "=网关错误";
    row.CreatedAt = at(0); // 08:00 UTC
    EXPECT_EQ(csv::row(row), "\"猫, \"\"狗\"\"\",15,9:16,,,sora2m,sora-2,失败,id-1,,,'=网关错误,"
                             "2026-01-10 16:00:00,\r\n");

    row.ImageURL = "https://img.example/a,b.png";
    row.Style = "comic";
    row.Status = "completed";
    row.ExternalTaskID = "ext-1";
    row.LocalVideoPath = "/videos/a b.mp4";
    row.ErrorMessage.reset();
    // Written with another offset: the local time is still the same instant's.
    row.CompletedAt = at(90, std::chrono::hours(-5));
    // Ninety minutes after 08:00 UTC is 09:30 UTC, which eight hours east reads 17:30; the offset
    // of minus five hours leaves no trace.
    EXPECT_EQ(csv::row(row),
              "\"猫, \"\"狗\"\"\",15,9:16,\"https://img.example/a,b.png\",comic,sora2m,"
              "sora-2,已完成,id-1,ext-1,/videos/a b.mp4,,"
              "2026-01-10 16:00:00,2026-01-10 17:30:00\r\n");

    // A status outside the known ones gets the label of a pending task.
    for (const auto& [status, label] :
         std::vector<std::pair<std::string, std::string>>{{"pending", "等待中"},
                                                          {"submitted", "已提交"},
                                                          {"processing", "处理中"},
                                                          {"cancelled", "已取消"},
                                                          {"odd", "等待中"}})
        EXPECT_EQ(csv::statusLabel(status), label);
}

class TaskReport : public testutil::RepoFixture {
protected:
    model::Task add(std::string key, int minute, std::string prompt, std::string status,
                    const model::Model* m = nullptr) {
        model::Task t = makeTask(std::move(key), minute, m);
        t.Prompt = std::move(prompt);
        t.Status = std::move(status);
        EXPECT_TRUE(tasks->Create(t));
        return t;
    }

    // The report's lines after the header.
    std::vector<std::string> lines(const service::ReportQuery& q, std::string_view key = "k1") {
        auto text = service::BuildTaskReport(tasks, {}, key, q);
        EXPECT_TRUE(text) << (text ? "" : text.error().text);
        if (!text)
            return {};
        EXPECT_TRUE(text->starts_with(csv::header()));
        std::vector<std::string> out;
        // Cutting at CRLF relies on each row ending with one and on no prompt here containing one,
        // as a quoted line break would split its row in two.
        std::string_view rest = std::string_view(*text).substr(csv::header().size());
        while (!rest.empty()) {
            const auto end = rest.find("\r\n");
            out.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end + 2);
        }
        return out;
    }

    // Good only for prompts that need no quoting and hold no comma, as those in these tests.
    static std::string promptOf(const std::string& line) { return line.substr(0, line.find(',')); }
};

TEST_F(TaskReport, FollowsTheListFilters) {
    add("k1", 1, "夕阳下的海边", "completed");
    add("k1", 2, "城市夜景霓虹灯", "failed");
    add("k1", 3, "海边的城市夜景", "failed", &sora2all);
    add("k2", 4, "别人的城市夜景", "failed");
    add("k1", 5, "a_b 100%", "pending");

    auto prompts = [&](service::ReportQuery q) {
        std::vector<std::string> out;
        for (const auto& line : lines(q))
            out.push_back(promptOf(line));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(prompts({}), (V{"a_b 100%", "海边的城市夜景", "城市夜景霓虹灯", "夕阳下的海边"}));
    EXPECT_EQ(prompts({.Status = "failed"}), (V{"海边的城市夜景", "城市夜景霓虹灯"}));
    EXPECT_EQ(prompts({.Search = "城市夜景"}), (V{"海边的城市夜景", "城市夜景霓虹灯"}));
    EXPECT_EQ(prompts({.Status = "failed", .Search = "海边"}), (V{"海边的城市夜景"}));
    EXPECT_EQ(prompts({.Provider = "sora2z"}), (V{"海边的城市夜景"}));
    // Search text is taken literally: the percent sign finds only the prompt that contains one,
    // a%b does not match a_b, and query syntax such as "OR* is looked for as written.
    EXPECT_EQ(prompts({.Search = "%"}), (V{"a_b 100%"}));
    EXPECT_EQ(prompts({.Search = "a%b"}), V{});
    EXPECT_EQ(prompts({.Search = "\"OR*"}), V{});
    EXPECT_EQ(lines({}, "nobody"), V{});
}

TEST_F(TaskReport, RowsCarryWhatTheBatchImportReadsBack) {
    model::Task t = makeTask("k1", 1, &sora2all);
    t.Prompt = "海边";
    t.Duration = 15;
    t.AspectRatio = "9:16";
    t.Style = "anime";
    // Only a web address can be sent again; the local copy is passed over.
    t.ImageURLs = std::vector<std::string>{"/images/a.png", "https://img.example/b.png"};
    ASSERT_TRUE(tasks->Create(t));
    model::Task plain = makeTask("k1", 2);
    plain.ImageURLs = std::nullopt;
    ASSERT_TRUE(tasks->Create(plain));

    auto page = tasks->ReportPage("k1", {}, std::nullopt, 10);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Rows.size(), 2u);
    const auto& row = page->Rows[1];
    EXPECT_EQ(row.ProviderName, "sora2z");
    EXPECT_EQ(row.ModelName, sora2all.Name);
    EXPECT_EQ(row.Duration, 15);
    EXPECT_EQ(row.AspectRatio, "9:16");
    EXPECT_EQ(row.Style.value_or(""), "anime");
    EXPECT_EQ(row.ImageURL, "https://img.example/b.png");
    EXPECT_EQ(page->Rows[0].ImageURL, "");
    EXPECT_EQ(page->Rows[0].ModelName, sora2.Name);
}

TEST_F(TaskReport, PagesNeitherSkipNorRepeatRowsOfTheSameTime) {
    // The minutes are 0, 0, 0, 1, 1, 1, 2, read newest first two at a time. The first page ends
    // after one of the three tasks of minute 1, so a cursor holding the time alone would either
    // skip the other two or return the first again.
    for (int i = 0; i < 7; ++i)
        add("k1", i / 3, "p" + std::to_string(i), "pending"); // three rows per creation time
    std::vector<std::string> seen;
    std::optional<repository::TaskReportCursor> after;
    int pages = 0;
    // The bound of ten pages ends the loop if the cursor stops advancing.
    do {
        auto page = tasks->ReportPage("k1", {}, after, 2);
        ASSERT_TRUE(page);
        for (const auto& row : page->Rows)
            seen.push_back(row.ID);
        after = page->Next;
        ++pages;
    } while (after && pages < 10);
    // Pages of 2, 2, 2 and 1 rows make four. Seven entries and seven distinct ones together rule
    // out both gaps and repeats.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 7u);
}

TEST_F(TaskReport, IdsKeepTheirOrderAndTheKey) {
    const auto a = add("k1", 1, "a", "completed");
    const auto b = add("k1", 2, "b", "failed");
    const auto other = add("k2", 3, "other", "failed");
    // Rows follow the order of the ids asked for. The unknown id and the one of k2 drop out
    // without an error, and the repeated b is reported once, which leaves b and a.
    const auto rows =
        lines({.IDs = std::vector<std::string>{b.ID, "no-such-id", a.ID, other.ID, b.ID}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(promptOf(rows[0]), "b");
    EXPECT_EQ(promptOf(rows[1]), "a");
    EXPECT_NE(rows[0].find(b.ID), std::string::npos);

    // More ids than one query takes.
    std::vector<std::string> many(1200, "x");
    many.push_back(a.ID);
    EXPECT_EQ(lines({.IDs = many}).size(), 1u);
}

TEST(Estimates, MedianOfTheValues) {
    // No values give no median. The input need not be sorted, and an even count averages the
    // middle two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    EXPECT_FALSE(service::median({}));
    EXPECT_EQ(service::median({7}), 7);
    EXPECT_EQ(service::median({9, 1, 5}), 5);
    EXPECT_EQ(service::median({4, 1, 3, 2}), 2.5);
}

class TaskEstimates : public testutil::RepoFixture {
protected:
    // A task of `model` created at `minute` that took `seconds` to complete.
    void complete(const model::Model& m, int minute, int seconds, std::string key = "k1") {
        model::Task t = makeTask(std::move(key), minute, &m);
        t.Status = "completed";
        // The completion is written at eight hours east, yet the measured duration has to stay
        // `seconds`, so only the instants may count.
        t.CompletedAt =
            Timestamp{at(minute).at + std::chrono::seconds(seconds), std::chrono::hours(8)};
        ASSERT_TRUE(tasks->Create(t));
    }

    std::map<std::string, service::Estimate> estimates(std::string_view key = "k1") {
        auto list = service::ComputeEstimates(*tasks, key);
        EXPECT_TRUE(list);
        std::map<std::string, service::Estimate> out;
        for (auto& e : *list)
            out[e.Provider + "/" + e.Model] = e;
        return out;
    }
};

TEST_F(TaskEstimates, NeedFiveMeasurementsPerProviderAndModel) {
    for (int i = 0; i < 4; ++i)
        complete(sora2, i, 100);
    for (int i = 0; i < 5; ++i)
        complete(sora2all, i, 200 + i * 10);
    complete(sora2pro, 9, 50, "k2"); // another key's
    model::Task running = makeTask("k1", 10);
    running.Status = "processing";
    ASSERT_TRUE(tasks->Create(running));

    auto e = estimates();
    // The pair completed only by k2 is still listed, with no samples. The running task belongs to
    // sora2 and adds nothing, so sora-2 stays at four measurements and has no median, while 200,
    // 210, 220, 230 and 240 give 220.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e["sora2m/sora-2"].Samples, 4);
    EXPECT_FALSE(e["sora2m/sora-2"].MedianSeconds);
    EXPECT_EQ(e["sora2z/sora-2-all"].Samples, 5);
    EXPECT_EQ(e["sora2z/sora-2-all"].MedianSeconds, 220);
    EXPECT_EQ(e["sora2m/sora-2-pro"].Samples, 0);

    // A fifth measurement brings the median: 60, 100, 100, 100, 100 has 100 in the middle.
    complete(sora2, 20, 60);
    EXPECT_EQ(estimates()["sora2m/sora-2"].MedianSeconds, 100);
}

TEST_F(TaskEstimates, OnlyTheLastFiftyCompletionsCount) {
    // The 20 oldest completions took an hour; the 50 newest took 2 to 3 minutes.
    for (int i = 0; i < 20; ++i)
        complete(sora2, i, 3600);
    // Integer division spreads the durations from 120 to 180 seconds. The middle two are 149 and
    // 150, so the median is 149.5; were all 70 counted it would be 161.5, outside the tolerance.
    for (int i = 0; i < 50; ++i)
        complete(sora2, 100 + i, 120 + i * 60 / 49);
    const auto e = estimates()["sora2m/sora-2"];
    EXPECT_EQ(e.Samples, 50);
    ASSERT_TRUE(e.MedianSeconds);
    EXPECT_NEAR(*e.MedianSeconds, 150, 1);
}

TEST_F(TaskEstimates, AnswerJson) {
    for (int i = 0; i < 5; ++i)
        complete(sora2, i, 90);
    // The comparison is on serialized text, so the order of the fields counts, and a whole median
    // must appear as 90.
    const auto json = service::toJson(*service::ComputeEstimates(*tasks, "k1"));
    EXPECT_EQ(boost::json::serialize(json.at("estimates").at(0)),
              R"({"provider":"sora2m","model":"sora-2","samples":5,"medianSeconds":90})");
}

} // namespace
