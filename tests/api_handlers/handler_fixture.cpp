/*
 * Lets tests call handlers directly, without a server, by building requests and decoding replies.
 * The start step takes the mock settings, applies the test's edit and only then builds the
 * components.
 */
#include "handler_fixture.h"

#include <boost/json.hpp>

namespace reelvane::testutil {

api::Request makeRequest(std::string body, std::string apiKey,
                         std::map<std::string, std::string, std::less<>> params,
                         std::string query) {
    api::Request r;
    r.body = std::move(body);
    r.apiKey = std::move(apiKey);
    r.params = std::move(params);
    r.query = std::move(query);
    return r;
}

boost::json::value bodyJson(const api::Response& r) {
    boost::system::error_code ec;
    auto v = boost::json::parse(r.body, ec);
    // A body that is no JSON fails the test without stopping it; the value returned is then null.
    EXPECT_FALSE(ec) << r.body;
    return v;
}

void HandlerFixture::startProgram(const std::function<void(config::Config&)>& edit) {
    config::Config cfg = mockSettings();
    if (edit)
        edit(cfg);
    buildProgram(cfg);
}

} // namespace reelvane::testutil
