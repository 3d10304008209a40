/*
 * Checks how the names of stored files are built from a task and a URL. sanitize reduces a prompt
 * to a short piece of text, getExtension picks a suffix from a permitted list, and
 * generateFileName joins an id with the sanitized prompt.
 */
#include "queue/handlers/file_naming.h"

#include <gtest/gtest.h>

using namespace reelvane;
using namespace reelvane::queue::handlers;

TEST(FileNaming, Sanitize) {
    std::string han30;
    // Thirty characters of three UTF-8 bytes show that the limit of 20 counts characters, not
    // bytes: 60 bytes remain and no character is cut in half.
    for (int i = 0; i < 30; ++i)
        han30 += "字";
    std::string han20;
    for (int i = 0; i < 20; ++i)
        han20 += "字";
    const struct {
        std::string in, want;
    } cases[] = {
        {"小猫, 跳舞!", "小猫_跳舞"},
        {"  a cat  ", "__a_cat__"},
        {"!!!，。？", ""},
        {han30, han20},
        {"under_score-hyphen", "underscorehyphen"},
        {"\tline\nbreak\t", "line\nbreak"},
        {"Ünïcode ΑΒΓ ok", "ncode__ok"},
        {"emoji😀 here", "emoji_here"},
        {std::string("bad\xff\xfe byte"), "bad_byte"},
        {"全角\u3000空格", "全角空格"},
        {"vertical\vtab", "verticaltab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize(c.in, 20), c.want) << c.in;
}

TEST(FileNaming, GetExtension) {
    const struct {
        std::string url, want;
    } video[] = {
        {"https://cdn.example.com/v/abc.MOV", ".mov"},
        {"https://cdn.example.com/v/abc.mp4?sig=1.2&x=y", ".mp4"},
        {"https://cdn.example.com/v/abc.avi", ".mp4"},
        {"https://cdn.example.com/v/abc", ".mp4"},
        {"https://cdn.example.com/v/abc.webm", ".webm"},
        {"https://cdn.example.com/a.b/c", ".mp4"},
    };
    // The query is cut off before the suffix is taken, case is folded, and a suffix outside the
    // list gives way to the default.
    for (const auto& c : video)
        EXPECT_EQ(getExtension(c.url, {".mp4", ".mov", ".webm"}, ".mp4"), c.want) << c.url;
    EXPECT_EQ(getExtension("https://x/t.gif", {".jpg", ".png", ".webp"}, ".jpg"), ".jpg");
    EXPECT_EQ(getExtension("https://x/t.webp", {".jpg", ".png", ".webp"}, ".jpg"), ".webp");
}

TEST(FileNaming, GenerateFileName) {
    model::Task t;
    t.ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
    t.Prompt = "小猫, 跳舞!";
    t.ExternalTaskID = "task_01ABC";
    EXPECT_EQ(generateFileName(t), "task_01ABC_小猫_跳舞");

    // Without an external id the first eight characters of the task's own ID lead the name.
    t.ExternalTaskID.reset();
    EXPECT_EQ(generateFileName(t), "0f8fad5b_小猫_跳舞");

    t.Prompt = "?!";
    EXPECT_EQ(generateFileName(t), "0f8fad5b");

    // The prompt is still "?!", which sanitizes to nothing, so the name is the external id alone,
    // with slashes turned into underscores.
    t.ExternalTaskID = "../../etc/passwd";
    EXPECT_EQ(generateFileName(t), ".._.._etc_passwd");
    t.ExternalTaskID = "a\\b:c*d?e\"f<g>h|i";
    EXPECT_EQ(generateFileName(t), "a_b_c_d_e_f_g_h_i");
}
