/*
 * Checks the rules a provider entry applies to durations, aspect ratios, sizes and models, and how
 * Config looks entries up by name. A table of expected answers is run against the built-in entries
 * through expectAnswers(); the remaining tests build or parse records that bring out precedence
 * and missing settings.
 */
#include "config/config.h"

#include <gtest/gtest.h>

using namespace reelvane::config;

namespace {

// Inputs to try on one entry, sorted by the verdict they should get. An empty list of inputs adds
// no checks.
struct Answers {
    const char* provider;
    std::vector<int> durationsAccepted;
    std::vector<int> durationsRefused;
    int defaultDuration;
    std::vector<const char*> ratiosAccepted;
    std::vector<const char*> ratiosRefused;
    std::vector<const char*> sizesAccepted;
    std::vector<const char*> sizesRefused;
    std::vector<std::string> models;
    std::vector<const char*> modelsRefused;
};

void expectAnswers(const ProviderConfig& p, const Answers& a) {
    for (int d : a.durationsAccepted)
        EXPECT_TRUE(p.IsValidDuration(d)) << d;
    for (int d : a.durationsRefused)
        EXPECT_FALSE(p.IsValidDuration(d)) << d;
    EXPECT_EQ(p.GetDefaultDuration(), a.defaultDuration);
    for (const char* r : a.ratiosAccepted)
        EXPECT_TRUE(p.IsValidAspectRatio(r)) << r;
    for (const char* r : a.ratiosRefused)
        EXPECT_FALSE(p.IsValidAspectRatio(r)) << r;
    for (const char* s : a.sizesAccepted)
        EXPECT_TRUE(p.IsValidSize(s)) << s;
    for (const char* s : a.sizesRefused)
        EXPECT_FALSE(p.IsValidSize(s)) << s;
    EXPECT_EQ(p.GetModelNames(), a.models);
    for (const auto& m : a.models)
        EXPECT_TRUE(p.IsValidModel(m)) << m;
    for (const char* m : a.modelsRefused)
        EXPECT_FALSE(p.IsValidModel(m)) << m;
}

} // namespace

TEST(ProviderRules, AnswersForTheBuiltInCatalogue) {
    // Each entry shows a different duration rule: sora2m has the list 10 and 15, sora2z the range
    // 5 to 20 with both ends included, veo3m the fixed value 8, and geminiimg none, so that even
    // -3 passes. Only geminiimg lists sizes; the others put no limit on them. Matching is exact:
    // Sora-2, 2k and "1:1 " with its trailing space are refused.
    const Answers table[] = {
        {"sora2m",
         {10, 15},
         {0, 5, 12, 20},
         10,
         {"16:9", "9:16"},
         {"1:1", "16/9", " 16:9"},
         {"any", ""},
         {},
         {"sora-2", "sora-2-pro"},
         {"Sora-2", "sora-2 ", "sora-2-all", ""}},
        {"sora2z",
         {5, 10, 20},
         {4, 21, 0},
         10,
         {"16:9", "9:16"},
         {"4:3"},
         {"2K", "x"},
         {},
         {"sora-2-all", "sora-2-pro-all"},
         {"sora-2"}},
        {"veo3m",
         {8},
         {7, 9, 10},
         8,
         {"16:9", "9:16"},
         {"1:1"},
         {"4K"},
         {},
         {"veo3.1-fast", "veo3.1-quality"},
         {"veo3.1"}},
        {"geminiimg",
         {0, -3, 10, 1000},
         {},
         10,
         {"1:1", "3:4", "4:3", "9:16", "16:9"},
         {"21:9", "1:1 "},
         {"1K", "2K", "4K"},
         {"2k", "8K", ""},
         {"gemini-3-pro-image-preview"},
         {"gemini-3-pro"}},
    };
    const Config cfg = DefaultConfig();
    for (const auto& a : table) {
        SCOPED_TRACE(a.provider);
        auto entry = cfg.GetProviderConfig(a.provider);
        ASSERT_TRUE(entry.has_value());
        EXPECT_TRUE(cfg.IsProviderEnabled(a.provider));
        expectAnswers(*entry, a);
    }
}

TEST(ProviderRules, FirstDurationKindPresentDecides) {
    // All three kinds are set, and the fixed 8 wins: 10 is in the list and 12 lies within the
    // range, yet both are refused.
    ProviderConfig fixedFirst{.Durations = {10, 15},
                              .DurationRange = DurationRange{.Min = 1, .Max = 30, .Default = 12},
                              .FixedDuration = 8};
    EXPECT_TRUE(fixedFirst.IsValidDuration(8));
    EXPECT_FALSE(fixedFirst.IsValidDuration(10));
    EXPECT_FALSE(fixedFirst.IsValidDuration(12));
    EXPECT_EQ(fixedFirst.GetDefaultDuration(), 8);

    // With no fixed value the range 1 to 30 decides, so 40 is refused although it is the only item
    // of the list.
    ProviderConfig rangeBeforeList{
        .Durations = {40}, .DurationRange = DurationRange{.Min = 1, .Max = 30, .Default = 12}};
    EXPECT_TRUE(rangeBeforeList.IsValidDuration(30));
    EXPECT_FALSE(rangeBeforeList.IsValidDuration(40));
    EXPECT_EQ(rangeBeforeList.GetDefaultDuration(), 12);
}

// What an entry written empty in the file becomes: disabled, no model, no limits.
TEST(ProviderRules, EmptyEntryAllowsNoModelAndFailsNoRule) {
    // Empty lists don't all mean the same: no ratios or sizes means no limit, but no models means
    // that no model is valid. The default duration falls back to 10.
    const Answers empty{"", {-1, 0, 10, 99}, {}, 10, {"16:9", ""},
                        {}, {"1K"},          {}, {}, {"sora-2", ""}};
    expectAnswers(ProviderConfig{}, empty);

    auto cfg = fromYaml("providers:\n  sora2m:\n");
    ASSERT_TRUE(cfg.has_value());
    EXPECT_FALSE(cfg->IsProviderEnabled("sora2m"));
    EXPECT_EQ(cfg->GetProviderConfig("sora2m"), ProviderConfig{});
}

TEST(ProviderRules, IsConfiguredWhenEitherKeyIsSet) {
    // A single space counts as a key, since only an empty text means not set.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"", "", false}, {"", "z", true}, {"m", "", true}, {" ", "", true}};
    for (const auto& [m, z, want] : cases) {
        Config cfg = DefaultConfig();
        cfg.MKey = m;
        cfg.ZKey = z;
        EXPECT_EQ(cfg.IsConfigured(), want) << "m=" << m << " z=" << z;
    }
}

TEST(ProviderRules, CatalogueLookups) {
    auto cfg = fromYaml("providers:\n  sora2m:\n    enabled: false\n    display_name: Off\n"
                        "  extra:\n    enabled: true\n");
    ASSERT_TRUE(cfg.has_value());
    EXPECT_FALSE(cfg->IsProviderEnabled("sora2m"));
    EXPECT_TRUE(cfg->IsProviderEnabled("sora2z"));
    // A name without an entry counts as enabled, so this answer doesn't prove that the provider
    // exists; GetProviderConfig() does, as the last check shows.
    EXPECT_TRUE(cfg->IsProviderEnabled("sora2mm")); // not in the catalogue
    EXPECT_EQ(cfg->GetProviderConfig("sora2m")->DisplayName, "Off");
    EXPECT_TRUE(cfg->GetProviderConfig("extra")->Enabled);
    EXPECT_FALSE(cfg->GetProviderConfig("nope").has_value());
}

TEST(ProviderRules, WithoutACatalogueTheBuiltInEntriesAnswer) {
    auto cfg = fromYaml("providers:\n");
    ASSERT_TRUE(cfg.has_value());
    ASSERT_FALSE(cfg->Providers.has_value());
    const auto builtIn = DefaultConfig();
    for (const char* name : {"sora2m", "sora2z", "veo3m", "geminiimg"}) {
        // The record has no catalogue, so the answer comes from the built-in entries; a name in
        // neither place, such as kling, still gets no entry.
        EXPECT_EQ(cfg->GetProviderConfig(name), builtIn.Providers->at(name)) << name;
        EXPECT_TRUE(cfg->IsProviderEnabled(name)) << name;
    }
    EXPECT_TRUE(cfg->IsProviderEnabled("disabled-nowhere"));
    EXPECT_FALSE(cfg->GetProviderConfig("kling").has_value());
}
