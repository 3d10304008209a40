/*
 * Checks the client's building blocks in memory, without starting a process or using a network:
 * CSV reading, table layout, command-line parsing and the loop that follows tasks. The first three
 * are plain calls with literal input and expected output. The task wait is driven by
 * ScriptedProgram, whose feed() hands followTasks two callbacks: one reads a record and counts the
 * read, the other plays the next step of the script. Shown collects what the wait reports, so a
 * test can compare both the states displayed and the reads spent on them.
 */
#include "cli/arguments.h"
#include "cli/batch_csv.h"
#include "cli/table.h"
#include "cli/task_wait.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using namespace reelvane::cli;

// The input packs the awkward parts of the format together: a byte order mark before the header,
// CRLF and LF line ends mixed, doubled quotes, a comma and a line break inside quotes, and a last
// line without an end. A mark left in place would become part of the first column's name, and the
// lookup of "prompt" would throw.
TEST(CliBatchCsv, ReadsTheBatchPagesColumns) {
    const auto records = readBatchCsv("\xEF\xBB\xBFprompt,duration,aspectRatio,imageUrl,style\r\n"
                                      "\"猫, 在 \"\"阳光\"\" 下\",10,9:16,,\r\n"
                                      " ,15,,,\n"
                                      "\"two\nlines\",,16:9,https://x/a.jpg,anime");
    ASSERT_TRUE(records) << records.error().text;
    // Three data lines go in. The middle one's prompt is a single blank, which counts as empty
    // even though its duration is filled in.
    ASSERT_EQ(records->size(), 2u) << "the line with an empty prompt is dropped";
    EXPECT_EQ(records->at(0).at("prompt"), "猫, 在 \"阳光\" 下");
    EXPECT_EQ(records->at(0).at("duration"), "10");
    EXPECT_EQ(records->at(1).at("prompt"), "two\nlines");
    EXPECT_EQ(records->at(1).at("imageUrl"), "https://x/a.jpg");
    EXPECT_EQ(records->at(1).at("style"), "anime");
}

TEST(CliBatchCsv, MalformedFilesSayWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "CSV 文件是空的"},
        {"duration,style\n10,anime\n", "第 1 行: 缺少 prompt 列"},
        {"prompt\nok\n\"open\nstill open", "第 3 行: 引号没有闭合"},
        {"prompt,style\n,anime\n", "CSV 文件里没有任务（prompt 列全为空）"},
    };
    for (const auto& [text, want] : cases) {
        const auto records = readBatchCsv(text);
        ASSERT_FALSE(records) << text;
        EXPECT_EQ(records.error().text, want);
    }
}

TEST(CliTable, AlignsByScreenWidthAndCutsLongCells) {
    Table table({"ID", "提示词"});
    table.add({"a", "一只猫"});
    table.add({"bbbb", "x"});
    // A Chinese character takes two screen columns. The first column is as wide as "bbbb", 4, plus
    // a gap of 2, so "ID" is followed by four spaces. The last column gets no padding.
    EXPECT_EQ(table.render(), "ID    提示词\n"
                              "a     一只猫\n"
                              "bbbb  x\n");
    EXPECT_EQ(displayWidth("猫a"), 3u);
    // The text is 12 columns wide. The ellipsis takes 1 of the 5 allowed, which leaves room for
    // two characters: 2 + 2 + 1 = 5.
    EXPECT_EQ(fitWidth("一只可爱的猫", 5), "一只…");
    // A line break inside a cell would split the table row, so it comes out as a blank.
    EXPECT_EQ(fitWidth("abc\ndef", 10), "abc def");
    EXPECT_EQ(fitWidth("abcdef", 6), "abcdef");
}

TEST(CliArguments, OptionsFlagsAndLeftovers) {
    Arguments args({"--json", "show", "--url=http://h:1", "id-1", "--image-url", "a", "--image-url=b"});
    EXPECT_TRUE(args.flag("--json"));
    EXPECT_EQ(args.value("--url")->value_or(""), "http://h:1");
    EXPECT_EQ(*args.values("--image-url"), (std::vector<std::string>{"a", "b"}));
    // The options have been taken out by now, so next() finds "show" although "--json" stood
    // before it, and rest() gets what next() left.
    EXPECT_EQ(args.next(), "show");
    EXPECT_EQ(args.rest(), std::vector<std::string>{"id-1"});
    EXPECT_TRUE(args.finish());

    Arguments missing({"--key"});
    const auto key = missing.value("--key");
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().code, kUsage);

    // value() refuses a repeated option instead of picking one; values() is the call for options
    // that may repeat.
    Arguments twice({"--url", "a", "--url", "b"});
    EXPECT_FALSE(twice.value("--url"));

    // Nobody has asked for --bogus, so it is still there when finish() looks. finish() therefore
    // has to come after the last option is read.
    Arguments unknown({"--bogus"});
    const auto done = unknown.finish();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().error.text, "未知的参数: --bogus");
}

namespace {

namespace json = boost::json;

// The program played from a script: its task records, and the steps of what happens to them.
// A step changes a record and is sent on the live socket, or is lost on the way (`sent` false);
// an empty step is a quiet spell.
struct ScriptedProgram {
    struct Step {
        json::object change;
        bool sent = true;
    };
    std::map<std::string, json::object> records;
    std::deque<std::optional<Step>> steps;
    std::map<std::string, int> reads;

    // Both callbacks capture `this`, so the ScriptedProgram has to outlive the feed.
    TaskFeed feed() {
        return {.read = [this](const std::string& id) -> Outcome<json::object> {
                    ++reads[id];
                    const auto found = records.find(id);
                    if (found == records.end())
                        return failWith(kFailed, "HTTP 404: 任务不存在");
                    return found->second;
                },
                .next = [this]() -> std::optional<json::object> {
                    while (!steps.empty()) {
                        auto step = std::move(steps.front());
                        steps.pop_front();
                        if (!step)
                            return std::nullopt;
                        // An id without a record gets one here, as happens with "other", and no
                        // read is counted. The fields are merged one by one, so a prompt survives
                        // updates that do not carry it.
                        auto& record = records[json::value_to<std::string>(step->change.at("id"))];
                        for (const auto& [key, value] : step->change)
                            record[key] = value;
                        // A lost step has already changed the record. The loop moves on to the
                        // following step, and only a later read can reveal the change.
                        if (step->sent)
                            return step->change;
                    }
                    // A script that has run out looks like an endless quiet spell, so the records
                    // should have reached their ends by then.
                    return std::nullopt;
                }};
    }
};

json::object update(const char* id, const char* status, int progress,
                    const char* download = "pending") {
    return {{"id", id}, {"status", status}, {"progress", progress}, {"downloadStatus", download}};
}

// What a wait shows, one entry per state.
struct Shown {
    std::vector<std::string> lines;
    void operator()(const json::object& t, bool last) {
        lines.push_back(fmt::format("{} {} {} {}{}", json::value_to<std::string>(t.at("id")),
                                    json::value_to<std::string>(t.at("status")),
                                    t.at("progress").as_int64(),
                                    json::value_to<std::string>(t.at("downloadStatus")),
                                    last ? " end" : ""));
    }
};

} // namespace

TEST(CliFollowTasks, ListensToUpdatesAndReadsEachTaskOnlyAtItsEnds) {
    ScriptedProgram program;
    program.records = {{"a", update("a", "processing", 0)}, {"b", update("b", "pending", 0)}};
    program.records["a"]["prompt"] = "猫";
    program.steps = {ScriptedProgram::Step{update("a", "processing", 50)},
                     ScriptedProgram::Step{update("other", "completed", 100)},
                     ScriptedProgram::Step{update("b", "failed", 0), false},
                     ScriptedProgram::Step{update("a", "completed", 100)},
                     std::nullopt};
    Shown shown;
    // "a" is asked for twice but followed once. std::ref makes the calls land in `shown` itself,
    // not in a copy of it.
    const auto ended = followTasks({"a", "b", "a"}, false, program.feed(), std::ref(shown));
    ASSERT_TRUE(ended) << ended.error().error.text;
    EXPECT_EQ(ended->at("a").at("prompt").as_string(), "猫") << "the whole record, not the update";
    EXPECT_EQ(ended->at("b").at("status").as_string(), "failed")
        << "a quiet spell reads the tasks again and finds the lost update";
    // One read at the start and one at the end for each: "a" after its completed update, "b" after
    // the quiet spell, by which time "a" has ended and is not read again.
    EXPECT_EQ(program.reads, (std::map<std::string, int>{{"a", 2}, {"b", 2}}));
    EXPECT_EQ(shown.lines, (std::vector<std::string>{
                               "a processing 0 pending", "b pending 0 pending",
                               "a processing 50 pending", "a completed 100 pending end",
                               "b failed 0 pending end"}));
}

TEST(CliFollowTasks, WaitingForTheFileOutlastsTheCompletion) {
    ScriptedProgram program;
    program.records = {{"c", update("c", "processing", 0)}};
    program.steps = {ScriptedProgram::Step{update("c", "completed", 100, "pending")},
                     ScriptedProgram::Step{update("c", "completed", 100, "downloading")},
                     ScriptedProgram::Step{update("c", "completed", 100, "completed")}};
    Shown shown;
    const auto ended = followTasks({"c"}, true, program.feed(), std::ref(shown));
    ASSERT_TRUE(ended) << ended.error().error.text;
    // With the second argument true, a completed status is not the end: the wait goes on until
    // downloadStatus is completed as well. The two completed updates before that are shown but
    // cause no read.
    EXPECT_EQ(program.reads["c"], 2);
    EXPECT_EQ(shown.lines.back(), "c completed 100 completed end");
    EXPECT_EQ(shown.lines.size(), 4u);
}

TEST(CliFollowTasks, AnUnknownTaskEndsTheWaitWithItsError) {
    ScriptedProgram program;
    program.records = {{"a", update("a", "processing", 0)}};
    // One failed read ends the wait for both tasks, although "a" could still be followed.
    const auto ended = followTasks({"a", "missing"}, false, program.feed(),
                                   [](const json::object&, bool) {});
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().code, kFailed);
    EXPECT_EQ(ended.error().error.text, "HTTP 404: 任务不存在");
}
