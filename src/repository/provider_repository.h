#pragma once

#include "database/sqlite.h"
#include "model/provider.h"
#include "support/error.h"

#include <memory>
#include <string_view>

namespace reelvane::repository {

// Reads of the providers table; safe to use from any thread.
class ProviderRepository {
public:
    explicit ProviderRepository(std::shared_ptr<database::Database> db) : db_(std::move(db)) {}

    // The provider of that exact name with its Models filled (in no particular order); not found
    // when there is none.
    Result<model::Provider> GetByName(std::string_view name);

private:
    std::shared_ptr<database::Database> db_;
};

std::shared_ptr<ProviderRepository> NewProviderRepository(std::shared_ptr<database::Database> db);

} // namespace reelvane::repository
