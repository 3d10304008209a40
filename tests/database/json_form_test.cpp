/*
 * Pins the JSON text that toJson produces for tasks, providers, models, task logs and statistics.
 * Small builders return records with little more than the required fields set, and each test adds
 * the fields it is about before serializing. Most expectations compare complete texts, so they fix
 * key names, key order, time format and which empty values are left out, all at once. A new field
 * in a record usually means changing several of these strings.
 */
#include "model/json_form.h"
#include "repository/stats.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace reelvane;
using namespace std::chrono;

namespace {

const sys_days jan10 = 2026y / January / 10;
// The fraction is 123400 microseconds and is printed as .1234, without trailing zeros. An offset
// of zero is printed as Z.
const Timestamp created{jan10 + hours(2) + minutes(31) + seconds(49) + microseconds(123400),
                        seconds(0)};
// The first part is the moment in UTC and the second the offset used for printing, so 03:00 with
// eight hours appears as 11:00:00+08:00. A whole second is printed without a fraction.
const Timestamp polled{jan10 + hours(3), hours(8)};

// Enabled is not set here, yet the expected JSON has it as true: that is the record's own default.
model::Provider provider() {
    model::Provider p;
    p.ID = "p1";
    p.Name = "sora2m";
    p.DisplayName = "Sora 2.0 (M渠道)";
    p.Description = "Sora 2.0 (M渠道)";
    p.Type = "video";
    p.CreatedAt = p.UpdatedAt = created;
    return p;
}

// Description stays empty and is still sent as "", unlike the optional texts of a task, which
// disappear when empty.
model::Model modelRow() {
    model::Model m;
    m.ID = "m1";
    m.ProviderID = "p1";
    m.Name = "sora-2";
    m.DisplayName = "Sora 2.0 标准";
    m.IsDefault = true;
    m.CreatedAt = m.UpdatedAt = created;
    return m;
}

// Sets the texts and the duration and leaves the flags, counters and lists to the record's
// defaults. Thumbnail and private default to true, watermark and starred to false.
model::Task minimalTask() {
    model::Task t;
    t.ID = "t1";
    t.APIKey = "k";
    t.ProviderID = "p1";
    t.ModelID = "m1";
    t.Prompt = "a cat";
    t.Duration = 10;
    t.AspectRatio = "16:9";
    t.Status = "pending";
    t.DownloadStatus = "pending";
    t.CreatedAt = t.UpdatedAt = created;
    return t;
}

// A Boost.JSON object keeps its keys in the order they were inserted, so comparing the serialized
// text also checks the field order.
std::string text(const boost::json::object& o) {
    return boost::json::serialize(o);
}

} // namespace

TEST(JsonForm, MinimalTaskLeavesOutEveryEmptyOptionalKey) {
    EXPECT_EQ(
        text(toJson(minimalTask())),
        R"j({"id":"t1","apiKey":"k","providerId":"p1","modelId":"m1","prompt":"a cat","duration":10,)j"
        R"j("aspectRatio":"16:9","imageUrls":[],"localImageUrls":[],"watermark":false,"thumbnail":true,)j"
        R"j("private":true,"status":"pending","progress":0,"pollCount":0,"downloadStatus":"pending",)j"
        R"j("createdAt":"2026-01-10T02:31:49.1234Z","updatedAt":"2026-01-10T02:31:49.1234Z",)j"
              R"j("starred":false,"tags":[]})j");

    // Only a null column gives absent lists, sent as null; empty optional texts are left out.
    model::Task t = minimalTask();
    // The default is a list that is present but empty and is sent as []. Without a value the key
    // stays and carries null, so a reader of the JSON has to accept both.
    t.ImageURLs = std::nullopt;
    t.ExternalTaskID = "";
    t.ErrorMessage = "";
    const auto o = toJson(t);
    EXPECT_TRUE(o.at("imageUrls").is_null());
    EXPECT_FALSE(o.contains("externalTaskId"));
    EXPECT_FALSE(o.contains("errorMessage"));
}

TEST(JsonForm, FullTaskInFieldOrder) {
    model::Task t = minimalTask();
    // From here on every optional field gets a value, and the flags are turned to the opposite of
    // their defaults, so that a key with a fixed value or a mixed-up pair shows in the text.
    t.ExternalTaskID = "ext-1";
    t.Provider = provider();
    t.Model = modelRow();
    t.Prompt = "一只猫";
    t.Duration = 15;
    t.AspectRatio = "9:16";
    t.ImageURLs = std::vector<std::string>{"https://a/1.png"};
    t.LocalImageURLs = std::vector<std::string>{"/images/1.png"};
    t.Watermark = true;
    t.Thumbnail = false;
    t.Private = false;
    t.Style = "anime";
    t.Status = "completed";
    t.Progress = 100;
    t.PollCount = 3;
    t.LastPollAt = polled;
    t.VideoURL = "https://v/1.mp4";
    t.ThumbnailURL = "https://v/1.jpg";
    // 04:00 UTC at five hours behind is 23:00 of the day before, so the date in the output changes
    // to 2026-01-09.
    t.ExpiresAt = Timestamp{jan10 + hours(4), -hours(5)};
    t.DownloadStatus = "completed";
    t.LocalVideoPath = "/data/videos/1.mp4";
    t.LocalThumbPath = "/data/thumbnails/1.jpg";
    t.DownloadedAt = polled;
    t.ErrorMessage = "none";
    t.ErrorCode = "E1";
    t.Starred = true;
    t.Tags = {"猫", "Sunset"};
    // A single nanosecond must survive as .000000001, which rules out rounding to microseconds.
    t.CompletedAt = Timestamp{jan10 + hours(3) + nanoseconds(1), seconds(0)};

    // No models key appears in the nested provider, because its list of models is empty.
    const std::string providerJson =
        R"j({"id":"p1","name":"sora2m","displayName":"Sora 2.0 (M渠道)","description":"Sora 2.0 (M渠道)",)j"
        R"j("type":"video","enabled":true,"createdAt":"2026-01-10T02:31:49.1234Z","updatedAt":"2026-01-10T02:31:49.1234Z"})j";
    const std::string modelJson =
        R"j({"id":"m1","providerId":"p1","name":"sora-2","displayName":"Sora 2.0 标准","description":"",)j"
        R"j("isDefault":true,"createdAt":"2026-01-10T02:31:49.1234Z","updatedAt":"2026-01-10T02:31:49.1234Z"})j";
    EXPECT_EQ(
        text(toJson(t)),
        R"j({"id":"t1","externalTaskId":"ext-1","apiKey":"k","providerId":"p1","modelId":"m1","provider":)j" +
            providerJson + R"j(,"model":)j" + modelJson +
            R"j(,"prompt":"一只猫","duration":15,"aspectRatio":"9:16","imageUrls":["https://a/1.png"],)j"
            R"j("localImageUrls":["/images/1.png"],"watermark":true,"thumbnail":false,"private":false,)j"
            R"j("style":"anime","status":"completed","progress":100,"pollCount":3,)j"
            R"j("lastPollAt":"2026-01-10T11:00:00+08:00","videoUrl":"https://v/1.mp4",)j"
            R"j("thumbnailUrl":"https://v/1.jpg","expiresAt":"2026-01-09T23:00:00-05:00",)j"
            R"j("downloadStatus":"completed","localVideoPath":"/data/videos/1.mp4",)j"
            R"j("localThumbPath":"/data/thumbnails/1.jpg","downloadedAt":"2026-01-10T11:00:00+08:00",)j"
            R"j("errorMessage":"none","errorCode":"E1","createdAt":"2026-01-10T02:31:49.1234Z",)j"
            R"j("updatedAt":"2026-01-10T02:31:49.1234Z","completedAt":"2026-01-10T03:00:00.000000001Z",)j"
              R"j("starred":true,"tags":["猫","Sunset"]})j");
}

TEST(JsonForm, ProviderModelAndLogRelations) {
    model::Provider p = provider();
    p.Config = boost::json::object{{"region", "cn"}};
    p.Models.push_back(modelRow());
    const auto po = toJson(p);
    EXPECT_EQ(text(po.at("config").as_object()), R"j({"region":"cn"})j");
    ASSERT_EQ(po.at("models").as_array().size(), 1u);
    EXPECT_EQ(po.at("models").as_array()[0].as_object().at("name"), "sora-2");
    // Keys in field order, the relation last.
    std::vector<std::string> keys;
    // Collects the keys as they are stored, which checks the order apart from the values.
    for (const auto& kv : po)
        keys.emplace_back(kv.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "displayName", "description", "type",
                                        "enabled", "config", "createdAt", "updatedAt", "models"}));

    model::Model m = modelRow();
    m.Config = boost::json::object{}; // empty: left out
    m.Provider = provider();
    const auto mo = toJson(m);
    EXPECT_FALSE(mo.contains("config"));
    EXPECT_EQ(mo.at("provider").as_object().at("name"), "sora2m");
    // A model carries its provider, but the provider does not list its models in turn as long as
    // that list was not filled.
    EXPECT_FALSE(mo.at("provider").as_object().contains("models"));

    model::TaskLog l;
    l.ID = "l1";
    l.TaskID = "t1";
    l.Level = "info";
    l.Message = "hi";
    l.CreatedAt = created;
    // The log has no data set, and the key is missing from the text instead of being null.
    EXPECT_EQ(
        text(toJson(l)),
        R"j({"id":"l1","taskId":"t1","level":"info","message":"hi","createdAt":"2026-01-10T02:31:49.1234Z"})j");
    model::Task t = minimalTask();
    t.Logs.push_back(l);
    // The minimal task above has no logs key at all; a single entry is enough to bring it in.
    EXPECT_EQ(toJson(t).at("logs").as_array().size(), 1u);
}

TEST(JsonForm, Stats) {
    // Filled by position, so swapping fields in the struct would move the numbers to other keys:
    // the first value lands in total, the last two in cancelled and queued.
    const repository::Stats s{16, 1, 5, 4, 5, 3, 2, 7};
    EXPECT_EQ(
        text(toJson(s)),
        R"j({"total":16,"pending":1,"processing":5,"completed":4,"failed":5,"downloaded":3,"cancelled":2,"queued":7})j");
}
