#pragma once

#include "database/sqlite.h"
#include "model/provider.h"
#include "support/error.h"

#include <memory>
#include <string_view>

namespace reelvane::repository {

// Reads of the models table; safe to use from any thread.
class ModelRepository {
public:
    explicit ModelRepository(std::shared_ptr<database::Database> db) : db_(std::move(db)) {}

    // The model of that provider id with exactly that name, its Provider filled; not found when
    // there is none.
    Result<model::Model> GetByName(std::string_view providerId, std::string_view name);

private:
    std::shared_ptr<database::Database> db_;
};

std::shared_ptr<ModelRepository> NewModelRepository(std::shared_ptr<database::Database> db);

} // namespace reelvane::repository
