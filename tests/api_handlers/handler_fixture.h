#pragma once

#include "api/http_types.h"
#include "app/components.h"
#include "config/config.h"
#include "mock-gateway/mock_gateway.h"
#include "testsupport/temp_dir.h"

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace reelvane::testutil {

// A request as the router hands it over: the access key already checked and stored.
api::Request makeRequest(std::string body = {}, std::string apiKey = {},
                         std::map<std::string, std::string, std::less<>> params = {},
                         std::string query = {});
boost::json::value bodyJson(const api::Response& r);

// The background components wired as the program wires them, in a fresh program folder, against
// the mock gateway. The queue is not started, so tasks stay as the requests left them.
class HandlerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds everything; `edit` may change the settings first (they are then written out).
    void startProgram(const std::function<void(config::Config&)>& edit = {});
    // The settings currently in use.
    config::Config settings() const;

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<mockgateway::MockGateway> mock_;
    app::Components c_;
};

} // namespace reelvane::testutil
