/*
 * Checks the lookups that turn provider and model names into rows. A provider is found by name and
 * brings its models; a model is found by provider id plus name and brings its provider. Names must
 * match exactly, and a miss is reported as a not-found error.
 */
#include "repository/model_repository.h"
#include "repository/provider_repository.h"

#include "repo_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace reelvane;

namespace {
class ProviderRepo : public testutil::RepoFixture {};
} // namespace

TEST_F(ProviderRepo, ProviderByExactNameWithItsModels) {
    auto repo = repository::NewProviderRepository(db);
    auto got = repo->GetByName("sora2m");
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(got->ID, sora2m.ID);
    EXPECT_EQ(got->DisplayName, "sora2m display");
    EXPECT_EQ(got->Type, "video");
    EXPECT_TRUE(got->Enabled);
    std::vector<std::string> names;
    for (const auto& m : got->Models)
        names.push_back(m.Name);
    // Sorted here because the test does not rely on the order in which the models come back.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sora-2", "sora-2-pro"}));

    // Other case, a prefix, an empty name and a trailing space must all miss.
    for (const char* name : {"Sora2m", "sora2", "", "sora2m "}) {
        auto missing = repo->GetByName(name);
        ASSERT_FALSE(missing) << name;
        EXPECT_TRUE(missing.error().isNotFound());
    }
}

TEST_F(ProviderRepo, ModelByProviderIdAndExactName) {
    auto repo = repository::NewModelRepository(db);
    auto got = repo->GetByName(sora2m.ID, "sora-2-pro");
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(got->ID, sora2pro.ID);
    EXPECT_FALSE(got->IsDefault);
    // Checked before the next line dereferences it.
    ASSERT_TRUE(got->Provider);
    EXPECT_EQ(got->Provider->Name, "sora2m");

    // The right name under another provider's id, or a near name, is not found.
    for (auto [provider, name] : {std::pair{sora2z.ID, std::string("sora-2-pro")},
                                  {sora2m.ID, "SORA-2"},
                                  {sora2m.ID, "sora-2-all"},
                                  {std::string("sora2m"), "sora-2"}}) {
        // The last pair passes the provider's name where its id belongs, which must miss as well.
        auto missing = repo->GetByName(provider, name);
        ASSERT_FALSE(missing) << name;
        EXPECT_EQ(missing.error().text, "record not found");
    }
}
