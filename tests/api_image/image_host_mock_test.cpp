/*
 * Uploads a small image through the real image handler, with the mock gateway as the image host,
 * and fetches it back from the address the handler reports. The host is first told to fail once,
 * so the first upload shows the warning path and the second the working one. The gateway has to be
 * running before the config is built, because its address goes into the hosting settings.
 */
#include "api/handler/image_handler.h"
#include "config/config.h"
#include "config/config_store.h"
#include "httputil/client.h"
#include "httputil/multipart.h"
#include "mock-gateway/mock_gateway.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace reelvane;

namespace {

api::Request pngUpload(const std::string& data) {
    // The form's content type carries the boundary that its body was built with, so both must come
    // from the same form.
    auto form = httputil::buildMultipart({}, {{"file", "ref.png", "image/png", data}});
    EXPECT_TRUE(form);
    api::Request r;
    r.method = "POST";
    r.target = r.path = "/api/images/upload";
    r.headers.emplace_back("Content-Type", form->contentType);
    r.body = form->body;
    return r;
}

} // namespace

// The mock gateway's image host stands in for the real one: what it stores under the public
// address must be the uploaded bytes.
TEST(ImageUploadMockHost, PublicAddressServesTheSameBytes) {
    auto gateway = mockgateway::MockGateway::start();
    ASSERT_TRUE(gateway) << gateway.error().text;
    testutil::TempDir images;
    auto cfg = config::DefaultConfig();
    cfg.ImageHosting = config::ImageHostingConfig{true, (*gateway)->imageHostUrl()};
    auto handler = api::handler::NewImageHandler(
        images.path(), std::make_shared<config::ConfigStore>(std::move(cfg)));

    // The 15 bytes are 8 of PNG signature, 5 of text and a closing CRLF, which a careless
    // multipart parser could take for part of the delimiter.
    const std::string data("\x89PNG\r\n\x1a\nbytes\r\n", 15);
    (*gateway)->setFailures(mockgateway::Channel::ImageHost, {.serverErrors = 1});
    auto request = pngUpload(data);
    auto first = boost::json::parse(handler->Upload(request).body).as_object();
    // A failed host does not fail the upload: the remote address is empty and a warning gives the
    // reason.
    EXPECT_EQ(first.at("remoteUrl").as_string(), "");
    EXPECT_TRUE(
        first.at("warning").as_string().starts_with("图床上传失败: 图床返回状态码: 503, 响应: "))
        << first.at("warning");

    // Upload hands the body on (it is freed once the image is stored): a new request each time.
    auto again = pngUpload(data);
    auto second = boost::json::parse(handler->Upload(again).body).as_object();
    ASSERT_FALSE(second.contains("warning")) << second.at("warning");
    const std::string remote(second.at("remoteUrl").as_string());
    EXPECT_TRUE(remote.starts_with((*gateway)->baseUrl() + "/")) << remote;
    // One request for each upload, so the 503 was not retried.
    EXPECT_EQ((*gateway)->requests(mockgateway::Channel::ImageHost).size(), 2u);

    auto fetched = httputil::NewClient({httputil::WithMaxRetries(0)}).Get({}, remote);
    ASSERT_TRUE(fetched) << fetched.error().text;
    EXPECT_EQ(*fetched, data);
}
