/*
 * Keeps the served OpenAPI description in step with the router. One test looks up the router's
 * operations in the description and then goes the other way, so that an operation missing on
 * either side is reported. Another follows the references inside the document, and the last asks
 * the router for the document without a key. The router is built from the started program, so
 * startProgram has to come before buildLocalApi.
 */
#include "api/openapi/openapi_document.h"
#include "api/router.h"
#include "app/local_api.h"
#include "handler_fixture.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace reelvane {
namespace {

namespace json = boost::json;

// The error_code form of parse makes broken JSON a readable test failure instead of an exception.
// The caller then gets an empty object, on which at("paths") throws.
json::object description() {
    boost::system::error_code ec;
    json::value doc = json::parse(api::openapi::document(), ec);
    EXPECT_FALSE(ec) << "openapi.json does not parse: " << ec.message();
    return doc.is_object() ? doc.get_object() : json::object{};
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Every "$ref" in `v` that does not name an existing component.
void collectBrokenRefs(const json::value& v, const json::object& doc, std::set<std::string>& out) {
    if (v.is_array()) {
        for (const auto& item : v.get_array())
            collectBrokenRefs(item, doc, out);
        return;
    }
    if (!v.is_object())
        return;
    for (const auto& [key, value] : v.get_object()) {
        if (key == "$ref" && value.is_string()) {
            const std::string ref(value.get_string());
            // Example: "#/components/schemas/Task" loses its prefix, then the loop steps into
            // "schemas" and from there into "Task", and rest is empty. A reference with another
            // prefix starts with found false, so the loop is skipped and it is reported. A failed
            // step sets at to null but also ends the loop, before at is used again.
            const json::value* at = &doc.at("components");
            const std::string prefix = "#/components/";
            bool found = ref.starts_with(prefix);
            std::string_view rest = std::string_view(ref).substr(found ? prefix.size() : 0);
            while (found && !rest.empty()) {
                const auto slash = rest.find('/');
                const auto* next = at->is_object() ? at->get_object().if_contains(rest.substr(0, slash))
                                                   : nullptr;
                found = next != nullptr;
                at = next;
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
            if (!found)
                out.insert(ref);
        } else {
            collectBrokenRefs(value, doc, out);
        }
    }
}

class OpenApiTest : public testutil::HandlerFixture {};

// The description and the router must list the same operations, and an operation that needs the
// access key must say so (and only then).
TEST_F(OpenApiTest, DescribesExactlyTheRoutesOfTheRouter) {
    startProgram();
    const app::LocalApi localApi = app::buildLocalApi(c_);
    const json::object doc = description();
    const json::object& paths = doc.at("paths").as_object();

    std::set<std::string> routed;
    for (const auto& route : localApi.router->routeTable()) {
        const std::string name = route.method + " " + route.path;
        routed.insert(name);
        const auto* item = paths.if_contains(route.path);
        // Paths are compared as written, so a path parameter needs the same name on both sides.
        // OpenAPI writes methods in lower case.
        const auto* op = item ? item->as_object().if_contains(lower(route.method)) : nullptr;
        if (!op) {
            ADD_FAILURE() << "the router has " << name << ", the description does not";
            continue;
        }
        // Looks at the operation's own "security" entry; one set for the whole document would not
        // be seen.
        const bool keyed = op->as_object().contains("security");
        EXPECT_EQ(keyed, route.needsKey) << name << ": the description and the router disagree "
                                         << "on the access key";
    }
    // A path item may also hold keys that are not methods, such as "parameters"; these are passed
    // over.
    static const std::set<std::string> methods = {"get", "head", "post", "put", "patch", "delete"};
    for (const auto& [path, item] : paths)
        for (const auto& [method, op] : item.as_object())
            if (methods.contains(std::string(method))) {
                std::string name = std::string(method) + " " + std::string(path);
                // Raises the method alone: "get /api/x" becomes "GET /api/x", the form built from
                // the router's table.
                std::ranges::transform(name.begin(), name.begin() + method.size(), name.begin(),
                                       [](unsigned char c) { return char(std::toupper(c)); });
                EXPECT_TRUE(routed.contains(name))
                    << "the description has " << name << ", the router does not";
            }
}

TEST_F(OpenApiTest, EveryReferenceNamesAComponent) {
    const json::object doc = description();
    std::set<std::string> broken;
    collectBrokenRefs(doc, doc, broken);
    for (const auto& ref : broken)
        ADD_FAILURE() << "unresolved $ref " << ref;
}

TEST_F(OpenApiTest, IsServedWithoutAccessKey) {
    startProgram();
    const app::LocalApi localApi = app::buildLocalApi(c_);
    api::Request req;
    req.method = "GET";
    req.target = req.path = "/api/openapi.json";
    req.headers = {{"Host", "localhost:8080"}};
    const api::Response res = localApi.router->handle(req);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, api::openapi::document());
    EXPECT_NE(std::ranges::find(res.headers, std::pair<std::string, std::string>(
                                                 "Content-Type", "application/json; charset=utf-8")),
              res.headers.end());
}

} // namespace
} // namespace reelvane
