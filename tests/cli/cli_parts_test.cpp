#include "cli/arguments.h"
#include "cli/batch_csv.h"
#include "cli/table.h"

#include <gtest/gtest.h>

using namespace reelvane::cli;

TEST(CliBatchCsv, ReadsTheBatchPagesColumns) {
    const auto records = readBatchCsv("\xEF\xBB\xBFprompt,duration,aspectRatio,imageUrl,style\r\n"
                                      "\"猫, 在 \"\"阳光\"\" 下\",10,9:16,,\r\n"
                                      " ,15,,,\n"
                                      "\"two\nlines\",,16:9,https://x/a.jpg,anime");
    ASSERT_TRUE(records) << records.error().text;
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
    EXPECT_EQ(table.render(), "ID    提示词\n"
                              "a     一只猫\n"
                              "bbbb  x\n");
    EXPECT_EQ(displayWidth("猫a"), 3u);
    EXPECT_EQ(fitWidth("一只可爱的猫", 5), "一只…");
    EXPECT_EQ(fitWidth("abc\ndef", 10), "abc def");
    EXPECT_EQ(fitWidth("abcdef", 6), "abcdef");
}

TEST(CliArguments, OptionsFlagsAndLeftovers) {
    Arguments args({"--json", "show", "--url=http://h:1", "id-1", "--image-url", "a", "--image-url=b"});
    EXPECT_TRUE(args.flag("--json"));
    EXPECT_EQ(args.value("--url")->value_or(""), "http://h:1");
    EXPECT_EQ(*args.values("--image-url"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(args.next(), "show");
    EXPECT_EQ(args.rest(), std::vector<std::string>{"id-1"});
    EXPECT_TRUE(args.finish());

    Arguments missing({"--key"});
    const auto key = missing.value("--key");
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().code, kUsage);

    Arguments twice({"--url", "a", "--url", "b"});
    EXPECT_FALSE(twice.value("--url"));

    Arguments unknown({"--bogus"});
    const auto done = unknown.finish();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().error.text, "未知的参数: --bogus");
}
