#pragma once

#include "api/http_types.h"
#include "testsupport/components_fixture.h"

#include <boost/json/value.hpp>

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
class HandlerFixture : public ComponentsFixture {
protected:
    // Builds everything; `edit` may change the settings first (they are then written out).
    void startProgram(const std::function<void(config::Config&)>& edit = {});
};

} // namespace reelvane::testutil
