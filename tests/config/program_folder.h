/*
 * Keeps changes to process-wide state inside one test. SetUp saves the program folder and four
 * environment variables and then points the program folder at tmp; TearDown puts them all back, so
 * a derived fixture that overrides either one must call the base version.
 */
#pragma once

#include "config/paths.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

// Runs each test with a fresh temporary folder as the program folder and puts the kept program
// folder and the variables the per-user fallback reads back afterwards.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedExeDir_ = reelvane::config::GetExeDir();
        for (auto& [name, value] : savedEnv_) {
            const char* v = std::getenv(name);
            value = v ? std::optional<std::string>(v) : std::nullopt;
        }
        reelvane::config::setExeDir(tmp.str());
    }

    void TearDown() override {
        reelvane::config::setExeDir(savedExeDir_);
        for (const auto& [name, value] : savedEnv_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    // A null argument removes the variable, which is different from setting it to empty text.
    static void setUserFolders(const char* appData, const char* xdg, const char* home) {
        for (auto [name, value] : {std::pair{"APPDATA", appData}, std::pair{"XDG_CONFIG_HOME", xdg},
                                   std::pair{"HOME", home}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }

    reelvane::testutil::TempDir tmp;

private:
    std::string savedExeDir_;
    // A value stays std::nullopt when the variable was not set, so TearDown unsets it again.
    std::pair<const char*, std::optional<std::string>> savedEnv_[4] = {
        {"APPDATA", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}, {"XDG_DATA_HOME", {}}};
};
