// Decoding and checking of request bodies and queries, with the exact texts clients receive.

#include "api/binding/create_task.h"
#include "api/binding/json_body.h"
#include "api/binding/list_query.h"
#include "api/binding/settings_update.h"
#include "api/binding/task_patch.h"
#include "api/http_types.h"

#include <gtest/gtest.h>

#include <string>

using namespace reelvane;
using namespace reelvane::api::binding;

namespace {

// Builds the text of one broken rule. The field name appears twice in it, so rule("Prompt", "max")
// names CreateTaskRequest.Prompt as the key and Prompt as the field.
std::string rule(std::string_view field, std::string_view tag) {
    return "Key: 'CreateTaskRequest." + std::string(field) + "' Error:Field validation for '" +
           std::string(field) + "' failed on the '" + std::string(tag) + "' tag";
}

// Repeats a whole string rather than a char, so that multi-byte characters can be used; n = 0
// gives an empty string.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A body that is valid but for what the prompt may break. The prompt is pasted in unescaped, so it
// must hold no quotes, backslashes or control characters.
std::string withPrompt(const std::string& prompt) {
    return R"({"provider":"sora2m","model":"sora-2","prompt":")" + prompt + R"("})";
}

} // namespace

// The unknown keys hold a nested object and a number, so skipping has to work for any kind of
// value. "style2" starts like a known key and has the wrong type for it, which would show if keys
// were matched by prefix.
TEST(CreateTaskBinding, DecodesEveryFieldAndIgnoresUnknownKeys) {
    auto req = bindCreateTask(R"({
        "provider":"sora2m","model":"sora-2","prompt":"小猫","duration":15,"aspectRatio":"9:16",
        "imageUrls":["https://a/1.png",null],"localImageUrls":["/images/1.png"],
        "watermark":true,"thumbnail":true,"private":true,"style":"anime","storyboard":true,
        "actorVideoUrl":"https://a/v.mp4","actorVideoTimestamp":"1-3","imageSize":"2K",
        "unknown":{"deep":[1,2]},"style2":5})");
    ASSERT_TRUE(req) << req.error().text;
    EXPECT_EQ(req->Provider, "sora2m");
    EXPECT_EQ(req->Model, "sora-2");
    EXPECT_EQ(req->Prompt, "小猫");
    EXPECT_EQ(req->Duration, 15);
    EXPECT_EQ(req->AspectRatio, "9:16");
    // A null inside the list becomes an empty string instead of disappearing, so the other images
    // keep their positions.
    EXPECT_EQ(req->ImageURLs, (std::vector<std::string>{"https://a/1.png", ""}));
    EXPECT_EQ(req->LocalImageURLs, std::vector<std::string>{"/images/1.png"});
    EXPECT_TRUE(req->Watermark && req->Thumbnail && req->Private && req->Storyboard);
    EXPECT_EQ(req->Style, "anime");
    EXPECT_EQ(req->ActorVideoURL, "https://a/v.mp4");
    EXPECT_EQ(req->ActorVideoTimestamp, "1-3");
    EXPECT_EQ(req->ImageSize, "2K");
}

// For an optional field null means the same as leaving it out: neither is a type error, and the
// field keeps its default.
TEST(CreateTaskBinding, NullAndAbsentFieldsKeepTheirEmptyValues) {
    auto req = bindCreateTask(
        R"({"provider":"p","model":"m","prompt":"x","duration":null,"watermark":null})");
    ASSERT_TRUE(req) << req.error().text;
    EXPECT_EQ(req->Duration, 0);
    EXPECT_FALSE(req->Watermark);
    EXPECT_TRUE(req->ImageURLs.empty());
}

// Three kinds of failure are pinned: bodies that are not JSON, values of the wrong type, and
// broken field rules. A type error is reported alone: {"provider":1} says nothing of the missing
// model and prompt. Broken rules are all reported, one per line, in the order provider, model,
// prompt. An empty string counts as missing, and a null body fails like {}. Byte positions start
// at 0: in {"prompt":"x",} the closing brace that should not follow the comma is byte 14.
TEST(CreateTaskBinding, FailureTexts) {
    const struct {
        std::string body;
        std::string error;
    } cases[] = {
        {"", "EOF"},
        {" \r\n\t", "EOF"},
        {R"({"provider":"sora2m","model":"x"})", rule("Prompt", "required")},
        {"{}", rule("Provider", "required") + "\n" + rule("Model", "required") + "\n" +
                   rule("Prompt", "required")},
        {"null", rule("Provider", "required") + "\n" + rule("Model", "required") + "\n" +
                     rule("Prompt", "required")},
        {R"({"provider":"","model":"m","prompt":""})",
         rule("Provider", "required") + "\n" + rule("Prompt", "required")},
        {withPrompt(repeat("猫", 2001)), rule("Prompt", "max")},
        {withPrompt(repeat("a", 2001)), rule("Prompt", "max")},
        {R"({"provider":1})",
         "wrong JSON type for CreateTaskRequest.provider: expected string, got number"},
        {R"({"duration":"10"})",
         "wrong JSON type for CreateTaskRequest.duration: expected integer, got string"},
        {R"({"duration":1.5})",
         "wrong JSON type for CreateTaskRequest.duration: expected integer, got number 1.5E0"},
        {R"({"duration":4294967296})",
         "JSON number 4294967296 for CreateTaskRequest.duration is out of the integer range"},
        {R"({"watermark":"yes"})",
         "wrong JSON type for CreateTaskRequest.watermark: expected bool, got string"},
        {R"({"imageUrls":"https://a/1.png"})",
         "wrong JSON type for CreateTaskRequest.imageUrls: expected array, got string"},
        {R"({"imageUrls":["a",7]})",
         "wrong JSON type for CreateTaskRequest.imageUrls[1]: expected string, got number"},
        {"[]", "wrong JSON type for CreateTaskRequest: expected object, got array"},
        {R"({"prompt":"x")", "invalid JSON: unexpected end of input"},
        {R"({"prompt":"x",})", "invalid JSON at byte 14: syntax error"},
        {R"({"prompt":"x"} {})", "invalid JSON at byte 15: unexpected data after the value"},
    };
    // The body is printed with each failure, as the table gives the cases no names. ASSERT guards
    // the call to error(), which needs a failed result.
    for (const auto& c : cases) {
        auto req = bindCreateTask(c.body);
        ASSERT_FALSE(req) << c.body;
        EXPECT_EQ(req.error().text, c.error) << c.body;
    }
}

// The other side of the limit whose 2001st character is refused in FailureTexts.
TEST(CreateTaskBinding, PromptLengthCountsCodePointsNotBytes) {
    // 2000 Chinese characters are 6000 bytes.
    EXPECT_TRUE(bindCreateTask(withPrompt(repeat("猫", 2000))));
    // The emoji takes four bytes in UTF-8 and two units in UTF-16, so 2000 of them pass only if
    // code points are counted.
    EXPECT_TRUE(bindCreateTask(withPrompt(repeat("😀", 2000))));
    EXPECT_TRUE(bindCreateTask(withPrompt("x")));
}

// The number in front of a broken rule counts the failing elements, not the places in the list.
// Clients see these texts, so the numbering is part of what they receive.
TEST(CreateTaskBatchBinding, NumbersOnlyTheFailingElements) {
    const std::string ok = withPrompt("ok");
    const std::string noPrompt = R"({"provider":"sora2m","model":"sora-2"})";

    // The element without a prompt is at index 2, but as the first one that fails it is reported
    // as [0].
    auto third = bindCreateTaskBatch("[" + ok + "," + ok + "," + noPrompt + "]");
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().text, "[0]: " + rule("Prompt", "required"));

    // Indexes 1 and 3 fail and are reported as [0] and [1]. The number is written once per
    // element, before the first of its broken rules; the rules after it stand on lines without a
    // number.
    auto two = bindCreateTaskBatch("[" + ok + ",{}," + ok + "," + noPrompt + "]");
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error().text, "[0]: " + rule("Provider", "required") + "\n" +
                                    rule("Model", "required") + "\n" + rule("Prompt", "required") +
                                    "\n[1]: " + rule("Prompt", "required"));
}

TEST(CreateTaskBatchBinding, ShapesOfTheList) {
    auto empty = bindCreateTaskBatch("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // A null body is taken as an empty list, not as a type error.
    auto null = bindCreateTaskBatch("null");
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->empty());

    // Three different prompts, so that the check of the last element also shows that the order is
    // kept.
    auto three = bindCreateTaskBatch("[" + withPrompt("a") + "," + withPrompt("b") + "," +
                                     withPrompt("c") + "]");
    ASSERT_TRUE(three);
    ASSERT_EQ(three->size(), 3u);
    EXPECT_EQ((*three)[2].Prompt, "c");

    // Unlike broken rules, type errors carry the real index in the list: the 7 after one good
    // element is reported as CreateTaskRequest[1]. When the body itself is no list, the name is
    // []CreateTaskRequest.
    const struct {
        std::string body;
        std::string error;
    } cases[] = {
        {"", "EOF"},
        {withPrompt("a"), "wrong JSON type for []CreateTaskRequest: expected array, got object"},
        {"[" + withPrompt("a") + ",7]",
         "wrong JSON type for CreateTaskRequest[1]: expected object, got number"},
        {R"([{"prompt":false}])",
         "wrong JSON type for CreateTaskRequest[0].prompt: expected string, got bool"},
        {"[" + withPrompt("a"), "invalid JSON: unexpected end of input"},
    };
    for (const auto& c : cases) {
        auto r = bindCreateTaskBatch(c.body);
        ASSERT_FALSE(r) << c.body;
        EXPECT_EQ(r.error().text, c.error) << c.body;
    }
}

// Joins n copies of one element into a JSON list. The comma goes before every copy but the first,
// so n = 0 gives "[]" and n = 2 gives one comma. The element is not checked, which lets tests
// repeat broken ones.
std::string batchOf(const std::string& element, int n) {
    std::string body = "[";
    for (int i = 0; i < n; ++i)
        body += (i ? "," : "") + element;
    return body + "]";
}

// The limit is inclusive: 1000 requests bind and 1001 are refused.
TEST(CreateTaskBatchBinding, AtMostAThousandRequests) {
    const std::string ok = withPrompt("ok");
    auto full = bindCreateTaskBatch(batchOf(ok, 1000));
    ASSERT_TRUE(full) << full.error().text;
    EXPECT_EQ(full->size(), 1000u);

    // Refused on the count alone: neither the broken rules nor the type errors of the elements
    // are looked at.
    for (const auto& body : {batchOf(ok, 1001), batchOf("{}", 300'000), batchOf("7", 1001)}) {
        // The 300,000 empty objects are also more than the 100,000 values that the JsonBody test
        // below allows, so the expected text fixes which of the two limits is reported.
        auto r = bindCreateTaskBatch(body);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, "批量任务最多 1000 个");
    }
}

// Keeps the answer to a large broken batch short. With 250 failures, the first 100 are written out
// and the last line counts the other 150.
TEST(CreateTaskBatchBinding, ShowsTheFirstHundredFailuresAndCountsTheRest) {
    const std::string noPrompt = R"({"provider":"sora2m","model":"sora-2"})";
    auto r = bindCreateTaskBatch(batchOf(noPrompt, 250));
    ASSERT_FALSE(r);
    std::string want;
    // Every failing element breaks one rule here, so 100 failures make exactly 100 lines. The loop
    // ends each line with a newline, also the last.
    for (int i = 0; i < 100; ++i)
        want += "[" + std::to_string(i) + "]: " + rule("Prompt", "required") + "\n";
    // The newline after entry 99 is kept, since the line with the count follows it.
    EXPECT_EQ(r.error().text, want + "…另有 150 个错误");

    auto hundred = bindCreateTaskBatch(batchOf(noPrompt, 100));
    ASSERT_FALSE(hundred);
    // Exactly 100 failures need no count line. The newline at the end of want is therefore cut off
    // before comparing.
    EXPECT_EQ(hundred.error().text, want.substr(0, want.size() - 1));
}

// Depth and number of values are limited apart from each other, and each limit is tried at its
// last allowed size and one above it.
TEST(JsonBody, BoundsDepthAndValueCountBeforeBuilding) {
    EXPECT_TRUE(parseJsonBody(repeat("[", 64) + repeat("]", 64)));
    auto deep = parseJsonBody(repeat("[", 65) + repeat("]", 65));
    ASSERT_FALSE(deep);
    // Bytes count from 0, so byte 64 is the 65th bracket, the first one too deep. Only the start
    // of the text is compared; the wording after the position is left open.
    EXPECT_TRUE(deep.error().text.starts_with("invalid JSON at byte 64: ")) << deep.error().text;

    // The list itself counts as a value: 99,999 numbers and their list make exactly 100,000, and
    // one more number goes past the limit.
    EXPECT_TRUE(parseJsonBody(batchOf("1", 99'999)));
    auto many = parseJsonBody(batchOf("1", 100'000));
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error().text, "JSON 内容过多: 最多 100000 个值");

    // A syntax error is found by the first pass, whatever the shape check would say.
    auto broken = parseJsonBody("[1,2,]", [](const JsonShape&) -> Status { return fail("x"); });
    ASSERT_FALSE(broken);
    // The bracket after the last comma is byte 5. The check passed in always fails with "x", so
    // this text shows that it was not the one to decide.
    EXPECT_EQ(broken.error().text, "invalid JSON at byte 5: syntax error");
    // The check sends its counts back as an error text, which makes them visible to the test. The
    // 8 values are the outer list, [1,2] with its two numbers, the object, [3] with its number,
    // and "s"; the key "a" is not counted. The outer list has 3 items of its own. The space at the
    // end of the body is allowed.
    auto shaped = parseJsonBody(R"([[1,2],{"a":[3]},"s"] )", [](const JsonShape& s) -> Status {
        return fail(std::to_string(s.values) + "/" + std::to_string(s.topItems));
    });
    EXPECT_EQ(shaped.error().text, "8/3");
}

// A missing limit gives the default of 50, but one that is present without a value gives 0, with
// or without the equals sign. Of a repeated parameter the first value counts. Negative and large
// numbers are passed on as they are, so binding sets no range beyond that of an integer. Unknown
// parameters are ignored.
TEST(ListQueryBinding, DefaultsEmptiesAndNumbers) {
    const struct {
        std::string query;
        std::string provider, status;
        int limit, offset;
    } cases[] = {
        {"", "", "", 50, 0},
        {"limit=&offset=", "", "", 0, 0},
        {"limit", "", "", 0, 0},
        {"limit=500&offset=20", "", "", 500, 20},
        {"limit=-5&offset=-1", "", "", -5, -1},
        {"limit=10&limit=20", "", "", 10, 0},
        {"provider=sora2m&status=failed&x=1", "sora2m", "failed", 50, 0},
    };
    for (const auto& c : cases) {
        api::Request req;
        req.query = c.query;
        auto q = bindListQuery(req);
        ASSERT_TRUE(q) << c.query << ": " << q.error().text;
        EXPECT_EQ(q->Provider, c.provider) << c.query;
        EXPECT_EQ(q->Status, c.status) << c.query;
        EXPECT_EQ(q->Limit, c.limit) << c.query;
        EXPECT_EQ(q->Offset, c.offset) << c.query;
    }
}

// The whole value must be a number with at most one sign, so trailing text, fractions, hex and a
// lone "-" are refused. A number that is well formed but too large gets a text of its own. The
// refused value is quoted in the message, along with the parameter's name.
TEST(ListQueryBinding, RejectsWhatIsNotADecimalInteger) {
    const struct {
        std::string query, error;
    } cases[] = {
        {"limit=abc", R"(query parameter limit="abc" is not a decimal integer)"},
        {"limit=1.5", R"(query parameter limit="1.5" is not a decimal integer)"},
        {"offset=0x10", R"(query parameter offset="0x10" is not a decimal integer)"},
        {"offset=-", R"(query parameter offset="-" is not a decimal integer)"},
        {"limit=--5", R"(query parameter limit="--5" is not a decimal integer)"},
        {"limit=99999999999", R"(query parameter limit="99999999999" is out of the integer range)"},
    };
    for (const auto& c : cases) {
        api::Request req;
        req.query = c.query;
        auto q = bindListQuery(req);
        ASSERT_FALSE(q) << c.query;
        EXPECT_EQ(q.error().text, c.error);
    }
}

// Trimming and counting happen after decoding. The encoded text of 500 Chinese characters is 4500
// bytes long and still passes, while one more character is refused.
TEST(ListQueryBinding, SearchTextIsTrimmedAndLimitedTo500Characters) {
    std::string han500, han500Encoded;
    // Both forms are built side by side: the encoded one goes into the query, and the plain one is
    // what must come out. Each character is three bytes, hence three escapes.
    for (int i = 0; i < 500; ++i) {
        han500 += "猫";
        han500Encoded += "%E7%8C%AB";
    }
    // A search of blanks only, written as +, %20 or %09, binds as an empty search and is not
    // refused. Spaces inside the text stay. Quotes, operators and wildcard characters come through
    // unchanged, so code that uses the text gets them as typed.
    const struct {
        std::string query;
        std::optional<std::string> search; // absent: refused
    } cases[] = {
        {"", ""},
        {"q=", ""},
        {"q=+%20%09", ""},
        {"q=+red%20fox+", "red fox"},
        {"q=%22a%22+AND+%28b%29+%25_*%5E%3A", R"("a" AND (b) %_*^:)"},
        {"q=" + std::string(500, 'x'), std::string(500, 'x')},
        {"q=" + han500Encoded, han500},
        {"q=" + han500Encoded + "%E7%8C%AB", std::nullopt},
        {"q=" + std::string(501, 'x'), std::nullopt},
        {"q=" + std::string(10000, 'x'), std::nullopt},
    };
    for (const auto& c : cases) {
        api::Request req;
        req.query = c.query;
        auto q = bindListQuery(req);
        // The label is cut to 40 characters because some of these queries are thousands of bytes
        // long.
        ASSERT_EQ(q.has_value(), c.search.has_value()) << c.query.substr(0, 40);
        if (q)
            EXPECT_EQ(q->Search, *c.search) << c.query;
        else
            EXPECT_EQ(q.error().text, "搜索关键词过长，最多 500 个字符");
    }
}

// Request::queryParam hands values over still percent-encoded; enable with its fix.
TEST(ListQueryBinding, ReadsDecodedValues) {
    // %2B is a plus sign and %20 a space. The limit "+7" therefore reads as 7, while "+-5" has two
    // signs and " 10" starts with a blank, and both are refused.
    const struct {
        std::string query;
        std::optional<std::string> provider;
        // An empty limit marks a query that must be refused; the provider of such a row is never
        // compared.
        std::optional<int> limit;
    } cases[] = {
        {"provider=%E5%9B%BE", "图", 50},
        {"limit=%2B7", "", 7},
        {"limit=%2B-5", std::nullopt, std::nullopt},
        {"limit=%2010", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        api::Request req;
        req.query = c.query;
        auto q = bindListQuery(req);
        ASSERT_EQ(q.has_value(), c.limit.has_value()) << c.query;
        if (q) {
            EXPECT_EQ(q->Provider, c.provider) << c.query;
            EXPECT_EQ(q->Limit, c.limit) << c.query;
        }
    }
}

// The flag takes 1 or true as set, and 0, an empty value or no parameter as not set. Any other
// word is refused, so that a mistyped filter does not pass for "not starred". The tag is trimmed
// after decoding and keeps its capitals: "%20Cat%20" gives "Cat".
TEST(ListQueryBinding, StarredAndTagFilters) {
    const struct {
        std::string query;
        std::optional<bool> starred; // absent: refused
        std::string tag;
    } cases[] = {
        {"", false, ""},
        {"starred=1&tag=%20Cat%20", true, "Cat"},
        {"starred=true", true, ""},
        {"starred=0", false, ""},
        {"starred=", false, ""},
        {"starred=yes", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        api::Request req;
        req.query = c.query;
        auto q = bindListQuery(req);
        ASSERT_EQ(q.has_value(), c.starred.has_value()) << c.query;
        if (!q) {
            // The text is written out for "yes", the one refused value in the table. Another
            // refused row needs its own expected text.
            EXPECT_EQ(q.error().text, R"(query parameter starred="yes" is not 1 or 0)");
            // A failed result has no fields to compare, so the checks below must be skipped.
            continue;
        }
        EXPECT_EQ(q->Starred, *c.starred) << c.query;
        EXPECT_EQ(q->Tag, c.tag) << c.query;
    }
}

// Trimming removes tabs and the wide space U+3000 as well as plain blanks. Tags that differ only
// in case are the same tag, and the first spelling stays: "Sunset", "sunset" and "SUNSET" leave
// "Sunset". Length is counted in characters, so 32 Chinese ones fit though they are 96 bytes.
// Control characters are refused both below U+0020 and in the range from U+0080, as U+0007 and
// U+009F show.
TEST(TaskPatchBinding, TagsAreTrimmedDeduplicatedAndChecked) {
    const std::string han32 = repeat("猫", 32);
    const struct {
        std::string tags; // the JSON list
        std::optional<std::vector<std::string>> want;
        // Left empty for a row that is refused but whose text is not compared, as with the list
        // that holds a number.
        std::string error;
    } cases[] = {
        {R"([" 猫 ","\u3000Sunset\t","sunset","SUNSET","狗"])", {{"猫", "Sunset", "狗"}}, ""},
        {"[]", {{}}, ""},
        {R"([")" + han32 + R"("])", {{han32}}, ""},
        {R"([")" + han32 + R"(猫"])", std::nullopt, "标签过长，最多 32 个字符: " + han32 + "猫"},
        {R"(["a"," "])", std::nullopt, "标签不能为空"},
        {R"([""])", std::nullopt, "标签不能为空"},
        {R"(["a\u0007b"])", std::nullopt, "标签不能包含控制字符"},
        {R"(["a\u009fb"])", std::nullopt, "标签不能包含控制字符"},
        {R"(["1","2","3","4","5","6","7","8","9","10","11"])", std::nullopt, "标签最多 10 个"},
        // Duplicates do not count towards the ten.
        {R"(["1","2","3","4","5","6","7","8","9","10","1"])",
         {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}, ""},
        {R"(["a",1])", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The list is pasted in as raw JSON, so the escapes in the table are decoded by the
        // binding itself, not by the C++ compiler.
        auto patch = bindTaskPatch(R"({"tags":)" + c.tags + "}");
        ASSERT_EQ(patch.has_value(), c.want.has_value()) << c.tags;
        if (patch) {
            EXPECT_EQ(patch->Tags, c.want) << c.tags;
            EXPECT_FALSE(patch->Starred);
        } else if (!c.error.empty()) {
            EXPECT_EQ(patch.error().text, c.error) << c.tags;
        }
    }
}

// A patch can carry marks (starred, tags) and edits of the request, and the two are told apart.
// Here "prompt" is what makes it an edit. A null field is treated as not sent, so tags that are
// null do not count as a mark.
TEST(TaskPatchBinding, BodyShapes) {
    auto both = bindTaskPatch(R"({"starred":true,"tags":null,"prompt":"x"})");
    ASSERT_TRUE(both) << both.error().text;
    EXPECT_EQ(both->Starred, true);
    EXPECT_FALSE(both->Tags);
    EXPECT_TRUE(both->EditsRequest);
    auto edit = bindTaskPatch(R"({"prompt":"x","tags":null})");
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->EditsRequest);
    EXPECT_FALSE(edit->hasMarks());

    // A body that is an object but changes nothing is refused with a text of its own. Null values
    // and unknown keys do not count as changes, even together.
    for (const std::string body : {"{}", R"({"starred":null})", R"({"foo":1,"prompt":null})"}) {
        auto p = bindTaskPatch(body);
        ASSERT_FALSE(p) << body;
        EXPECT_EQ(p.error().text, "没有要修改的字段") << body;
    }
    // Wrong types, a list, an empty body and broken JSON are refused as well; their texts are not
    // compared here. In particular, starred takes a real boolean and not 1.
    for (const std::string body : {R"({"starred":1})", R"({"tags":"a"})", "[]", "", "{"}) {
        EXPECT_FALSE(bindTaskPatch(body)) << body;
    }
}

// The difference matters to whoever applies the update: an absent field says nothing about a
// setting, while an empty string or a 0 is a value that was sent. A binding that turned "" or 0
// into absent would make it impossible to clear such a setting.
TEST(SettingsUpdateBinding, MissingAndNullAreAbsentEmptyIsAValue) {
    auto u = bindSettingsUpdate(
        R"({"mKey":"","zKey":null,"serverPort":0,"providers":{"a":null,"b":{}},"header":null})");
    ASSERT_TRUE(u) << u.error().text;
    EXPECT_EQ(u->MKey, std::optional<std::string>(""));
    EXPECT_FALSE(u->ZKey);
    EXPECT_FALSE(u->LLMBaseURL);
    EXPECT_EQ(u->ServerPort, std::optional<int>(0));
    EXPECT_FALSE(u->PollIntervalSec);
    ASSERT_TRUE(u->Providers);
    // A provider whose value is null is dropped from the map, so of "a" and "b" only "b" is left.
    // An empty object is kept, as an entry with default values throughout.
    EXPECT_EQ(u->Providers->size(), 1u);
    EXPECT_EQ(u->Providers->at("b"), config::ProviderConfig{});
    EXPECT_FALSE(u->Header);

    // A null body binds like an object without fields.
    auto none = bindSettingsUpdate("null");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->MKey || none->Providers || none->Header);
}

// Fills the nested parts of a catalogue entry, so that a field the decoder skips or mixes up shows
// when the two structs are compared. A field added to the entry should be added to both the body
// and the expected value.
TEST(SettingsUpdateBinding, DecodesAWholeCatalogueEntry) {
    auto u = bindSettingsUpdate(R"({"providers":{"mine":{
        "enabled":true,"displayName":"Mine","type":"video",
        "models":[{"name":"m1","displayName":"M 1"}],"durations":[5,10],
        "durationRange":{"min":1,"max":9,"default":4},"fixedDuration":8,
        "aspectRatios":["16:9"],"features":{"supportsStyle":true,"supportsActorVideo":true},
        "maxImages":3,"sizes":["1K"]}},
        "header":{"linkUrl":"https://x","linkText":"站点"}})");
    ASSERT_TRUE(u) << u.error().text;
    config::ProviderConfig want;
    want.Enabled = true;
    want.DisplayName = "Mine";
    want.Type = "video";
    want.Models = {{"m1", "M 1"}};
    want.Durations = {5, 10};
    // The order is min, max, default; the three numbers differ, so a swap would be noticed.
    want.DurationRange = config::DurationRange{1, 9, 4};
    want.FixedDuration = 8;
    want.AspectRatios = {"16:9"};
    // These flags are given by position: the first is supportsStyle and the last
    // supportsActorVideo. The two between them are not in the body and stay false.
    want.Features = config::FeaturesConfig{true, false, false, true};
    want.MaxImages = 3;
    want.Sizes = {"1K"};
    EXPECT_EQ(u->Providers->at("mine"), want);
    // The third member is not in the body, so it must come out empty.
    EXPECT_EQ(u->Header, (config::HeaderConfig{"https://x", "站点", ""}));
}

// The path in the message leads to the exact value that is wrong: a dot before each key, provider
// ids included, and an index in brackets for list elements, as in providers.x.models[0].name. The
// name in front is SettingsUpdate, not a request name.
TEST(SettingsUpdateBinding, FailureTexts) {
    const struct {
        std::string body, error;
    } cases[] = {
        {"", "EOF"},
        {"[]", "wrong JSON type for SettingsUpdate: expected object, got array"},
        {R"({"serverPort":"8080"})",
         "wrong JSON type for SettingsUpdate.serverPort: expected integer, got string"},
        {R"({"mKey":5})", "wrong JSON type for SettingsUpdate.mKey: expected string, got number"},
        {R"({"providers":[]})",
         "wrong JSON type for SettingsUpdate.providers: expected object, got array"},
        {R"({"providers":{"x":true}})",
         "wrong JSON type for SettingsUpdate.providers.x: expected object, got bool"},
        {R"({"providers":{"x":{"models":[{"name":1}]}}})",
         "wrong JSON type for SettingsUpdate.providers.x.models[0].name: expected string, got "
         "number"},
        {R"({"providers":{"x":{"durationRange":{"min":"1"}}}})",
         "wrong JSON type for SettingsUpdate.providers.x.durationRange.min: expected integer, got "
         "string"},
        {R"({"header":"x"})",
         "wrong JSON type for SettingsUpdate.header: expected object, got string"},
        {"{", "invalid JSON: unexpected end of input"},
    };
    for (const auto& c : cases) {
        auto u = bindSettingsUpdate(c.body);
        ASSERT_FALSE(u) << c.body;
        EXPECT_EQ(u.error().text, c.error) << c.body;
    }
}

// The result is only a path or nothing, so a caller cannot tell why a body did not bind. Broken
// JSON, a missing key, null, a number and an empty string all look the same. Spaces inside the
// path are kept, and other keys are ignored.
TEST(OpenFolderBinding, OnlyANonEmptyTextPathBinds) {
    EXPECT_EQ(bindOpenFolderPath(R"({"filePath":"/tmp/a b.mp4","x":1})"),
              std::optional<std::string>("/tmp/a b.mp4"));
    for (const char* body : {"", "{}", "null", "[]", R"({"filePath":""})", R"({"filePath":1})",
                             R"({"filePath":null})", "{bad"})
        EXPECT_FALSE(bindOpenFolderPath(body)) << body;
}
