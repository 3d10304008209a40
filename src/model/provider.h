#pragma once

#include "model/jsonb.h"
#include "support/error.h"
#include "support/time_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::model {

struct Model;

// A gateway-backed generation service known to the database (table "providers").
struct Provider {
    std::string ID;
    std::string Name;
    std::string DisplayName;
    std::string Description;
    std::string Type;
    bool Enabled = true;
    JSONB Config;
    Timestamp CreatedAt;
    Timestamp UpdatedAt;
    // Filled only when asked for.
    std::vector<model::Model> Models;

    static std::string_view TableName() { return "providers"; }
    // Gives the record a new random id unless it already has one.
    reelvane::Status BeforeCreate();
};

// One model of a provider (table "models").
struct Model {
    std::string ID;
    std::string ProviderID;
    std::string Name;
    std::string DisplayName;
    std::string Description;
    bool IsDefault = false;
    JSONB Config;
    Timestamp CreatedAt;
    Timestamp UpdatedAt;
    // Filled only when asked for.
    std::optional<model::Provider> Provider;

    static std::string_view TableName() { return "models"; }
    reelvane::Status BeforeCreate();
};

} // namespace reelvane::model
