/*
 * Gives the repository tests a fresh database with known providers and models, plus helpers that
 * build and store tasks. SetUp opens the database, inserts providers before the models that refer
 * to them, and then creates the repository on the same handle.
 */
#pragma once

#include "database/provider_rows.h"
#include "database/task_rows.h"
#include "db_test_util.h"
#include "repository/task_repository.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace reelvane::testutil {

// A migrated database holding two providers: "sora2m" (models "sora-2", "sora-2-pro") and
// "sora2z" (model "sora-2-all").
class RepoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = openMigrated((dir / "data.db").string());
        // A failure here leaves SetUp at once, and the test body does not run.
        ASSERT_TRUE(db);
        auto conn = db->connect();
        sora2m = addProvider(conn, "sora2m");
        sora2z = addProvider(conn, "sora2z");
        sora2 = addModel(conn, sora2m, "sora-2", true);
        sora2pro = addModel(conn, sora2m, "sora-2-pro", false);
        sora2all = addModel(conn, sora2z, "sora-2-all", true);
        tasks = repository::NewTaskRepository(db);
    }

    static model::Provider addProvider(database::Connection& conn, std::string name) {
        model::Provider p;
        p.Name = std::move(name);
        // Read from p.Name, since the parameter has been moved from.
        p.DisplayName = p.Name + " display";
        p.Description = p.DisplayName;
        EXPECT_TRUE(database::insertProvider(conn, p));
        return p;
    }

    static model::Model addModel(database::Connection& conn, const model::Provider& p,
                                 std::string name, bool isDefault) {
        model::Model m;
        m.ProviderID = p.ID;
        m.Name = std::move(name);
        m.DisplayName = m.Name + " display";
        m.IsDefault = isDefault;
        EXPECT_TRUE(database::insertModel(conn, m));
        return m;
    }

    // A task of `key` under sora2m/sora-2 (or `model` under its provider), created at `minute`
    // minutes past a fixed hour so that the newest-first order is known.
    model::Task makeTask(std::string key, int minute, const model::Model* model = nullptr) {
        // Null means the default model; the provider id below follows from the model, so the two
        // agree.
        model = model ? model : &sora2;
        model::Task t;
        t.APIKey = std::move(key);
        t.ProviderID = model->ProviderID;
        t.ModelID = model->ID;
        // The prompt carries the minute, so tests can tell rows and their order by it.
        t.Prompt = "prompt " + std::to_string(minute);
        t.CreatedAt = at(minute);
        return t;
    }

    model::Task addTask(std::string key, int minute, const model::Model* model = nullptr) {
        model::Task t = makeTask(std::move(key), minute, model);
        // makeTask alone stores nothing; the row exists once Create succeeds.
        auto st = tasks->Create(t);
        EXPECT_TRUE(st) << (st ? "" : st.error().text);
        return t;
    }

    static Timestamp at(int minute, std::chrono::seconds offset = std::chrono::seconds(0)) {
        using namespace std::chrono;
        // The offset does not move the instant: at(30, hours(8)) is still 08:30 UTC, though it is
        // stored as 16:30+08:00.
        return Timestamp{sys_days(2026y / January / 10) + hours(8) + minutes(minute), offset};
    }

    // Declared before db and tasks, so it is destroyed after them.
    TempDir dir;
    std::shared_ptr<database::Database> db;
    std::shared_ptr<repository::TaskRepository> tasks;
    model::Provider sora2m, sora2z;
    model::Model sora2, sora2pro, sora2all;
};

} // namespace reelvane::testutil
