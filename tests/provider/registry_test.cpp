/*
 * Checks how the registry stores providers by name and hands them out, and which keys the JSON
 * forms of requests and results carry. Stub providers supply just names and a type, so no gateway
 * or settings are needed. A second registration under a taken name must replace the first, and
 * lookups from other threads must hold up while registrations go on. The JSON tests compare exact
 * text, which pins key order as well as the choice between leaving a member out and writing its
 * default. The tests share no state: each builds its own registry or values.
 */
#include "provider/registry.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace reelvane::provider {
namespace {

// Implements just enough of the interface to be created. Two stubs can share a name and differ in
// display text, which is how a replacement shows up in the registry's listing.
class StubProvider : public Provider {
public:
    StubProvider(std::string name, std::string display)
        : name_(std::move(name)), display_(std::move(display)) {}

    std::string DisplayName() const override { return display_; }
    std::string Name() const override { return name_; }
    Result<PollResult> Poll(std::stop_token, const std::string&) const override {
        return PollResult{};
    }
    Result<SubmitResult> Submit(std::stop_token, const SubmitParams&) const override {
        return SubmitResult{};
    }
    // The listing is expected to turn this value into the text "video".
    ProviderType Type() const override { return TypeVideo; }
    ValidationResult ValidateParams(const SubmitParams&) const override { return {}; }

private:
    std::string name_, display_;
};

TEST(RegistryTest, RegisterGetHasAndReplace) {
    auto registry = NewRegistry();
    EXPECT_EQ(registry->Get("sora2m"), nullptr);
    EXPECT_FALSE(registry->Has("sora2m"));
    EXPECT_TRUE(registry->GetAllInfo().empty());

    auto first = std::make_shared<StubProvider>("sora2m", "first");
    registry->Register(first);
    registry->Register(std::make_shared<StubProvider>("veo3m", "veo"));
    // Compares pointers, so the registry must return the very object that was registered and not a
    // copy.
    EXPECT_EQ(registry->Get("sora2m"), first);
    EXPECT_TRUE(registry->Has("veo3m"));
    // Names are matched with their case, so "Sora2m" is a different, unknown name.
    EXPECT_FALSE(registry->Has("Sora2m"));

    auto second = std::make_shared<StubProvider>("sora2m", "second");
    registry->Register(second);
    EXPECT_EQ(registry->Get("sora2m"), second);

    auto infos = registry->GetAllInfo();
    // Three registrations under two names leave two entries, because the second "sora2m" took the
    // place of the first. The loop below searches by name, so the order of the listing is not part
    // of the contract.
    ASSERT_EQ(infos.size(), 2u);
    int sora = 0;
    for (const auto& info : infos) {
        if (info.Name == "sora2m") {
            ++sora;
            EXPECT_EQ(info.DisplayName, "second");
            EXPECT_EQ(info.Type, "video");
        }
    }
    // Without this count the loop would pass even if no entry were named "sora2m".
    EXPECT_EQ(sora, 1);
}

// Four readers look up and list without pause while the main thread registers. The registry and
// the flag are declared before the threads that capture them by reference, so they outlive the
// threads even if the test leaves early.
TEST(RegistryTest, LookupsRaceWithRegistration) {
    auto registry = NewRegistry();
    std::atomic<bool> done{false};
    std::vector<std::jthread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                // Null is a valid answer here, since "p3" is missing until the fourth
                // registration. The shared pointer keeps the provider alive for the reader even if
                // it is replaced in the meantime.
                if (auto p = registry->Get("p3")) {
                    EXPECT_EQ(p->Name(), "p3");
                }
                for (const auto& info : registry->GetAllInfo())
                    EXPECT_FALSE(info.Name.empty());
            }
        });
    }
    // With i % 7 the names run from p0 to p6, so 7 registrations insert and the other 193 replace,
    // which exercises both paths against the readers.
    for (int i = 0; i < 200; ++i)
        registry->Register(std::make_shared<StubProvider>("p" + std::to_string(i % 7), "x"));
    done = true;
    // Destroying a jthread joins it, so the flag must already be true here or the readers would
    // loop on and the join would never return.
    readers.clear();
    EXPECT_EQ(registry->GetAllInfo().size(), 7u);
}

TEST(ContractJsonTest, OptionalKeysAreLeftOut) {
    using boost::json::serialize;
    // The display name contains `)"`, which would end an ordinary raw string early; hence the js
    // delimiter.
    EXPECT_EQ(serialize(toJson(ProviderInfo{"sora2m", "Sora 2.0 (M渠道)", "video"})),
              R"js({"name":"sora2m","displayName":"Sora 2.0 (M渠道)","type":"video"})js");
    // A fresh result is valid and has no errors key. Adding the first error turns valid to false,
    // with no separate call.
    EXPECT_EQ(serialize(toJson(ValidationResult{})), R"({"valid":true})");
    ValidationResult invalid;
    invalid.add("a");
    invalid.add("b");
    EXPECT_EQ(serialize(toJson(invalid)), R"({"valid":false,"errors":["a","b"]})");

    EXPECT_EQ(serialize(toJson(SubmitResult{})), R"({"success":false})");
    // RawResponse holds a JSON null here, which differs from holding nothing: the key is written
    // as null, whereas the empty result above leaves it out.
    SubmitResult made{.Success = true,
                      .ExternalTaskID = "r1",
                      .RawResponse = boost::json::value(nullptr),
                      .MediaURL = "/images/a.png",
                      .LocalMediaPath = "/d/a.png",
                      .MimeType = "image/png",
                      .IsCompleted = true};
    EXPECT_EQ(
        serialize(toJson(made)),
        R"({"success":true,"externalTaskId":"r1","rawResponse":null,"mediaUrl":"/images/a.png",)"
        R"("localMediaPath":"/d/a.png","mimeType":"image/png","isCompleted":true})");

    EXPECT_EQ(serialize(toJson(PollResult{.Status = "pending"})),
              R"({"status":"pending","progress":0})");

    // Duration, aspect ratio and the three flags are written even at their defaults, while unset
    // images, style, storyboard, actor fields and image size are left out.
    EXPECT_EQ(serialize(toJson(SubmitParams{.Prompt = "p", .Model = "m"})),
              R"({"prompt":"p","model":"m","duration":0,"aspectRatio":"",)"
              R"("watermark":false,"thumbnail":false,"private":false})");
    SubmitParams full{.Prompt = "p",
                      .Model = "m",
                      .Duration = 10,
                      .AspectRatio = "16:9",
                      .ImageURLs = {"u"},
                      .Style = "s",
                      .Storyboard = true,
                      .ActorVideoURL = "a",
                      .ActorVideoTimestamp = "t",
                      .ImageSize = "2K"};
    EXPECT_EQ(
        serialize(toJson(full)),
        R"({"prompt":"p","model":"m","duration":10,"aspectRatio":"16:9","imageUrls":["u"],)"
        R"("watermark":false,"thumbnail":false,"private":false,"style":"s","storyboard":true,)"
        R"("actorVideoUrl":"a","actorVideoTimestamp":"t","imageSize":"2K"})");
}

} // namespace
} // namespace reelvane::provider
