#pragma once

#include "api/http_types.h"
#include "httputil/client.h"
#include "httputil/host_limiter.h"
#include "support/error.h"

#include <boost/json/fwd.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace reelvane::config {
class ConfigStore;
}

namespace reelvane::api::handler {

// The answer of an image upload, fields in this order.
struct ImageUploadResult {
    bool Success = false;
    std::string LocalURL;
    std::string LocalPath;
    std::string RemoteURL;
    std::string Filename;
    std::string Warning; // written only when not empty
    std::string Error;   // written only when not empty
};

boost::json::value toJson(const ImageUploadResult& result);

// The largest image accepted, in bytes.
inline constexpr std::size_t kMaxImageBytes = 10485760;

// True for the four accepted part types, compared exactly.
bool isValidImageType(std::string_view contentType);
// ".jpg", ".png", ".gif" or ".webp" after the accepted type; ".jpg" for anything else.
std::string getExtFromContentType(std::string_view contentType);
// The accepted type that a stored file's extension stands for; empty for any other extension.
std::string_view getContentTypeFromExt(std::string_view ext);

struct ImageHandlerOptions {
    // The whole exchange with the image host, one attempt.
    std::chrono::milliseconds hostTimeout = std::chrono::seconds(30);
};

// Stores reference images from the pages in the image folder and, when image hosting is on,
// passes them on to the image host so the gateways can fetch them by a public address. Keeps no
// state between requests: the hosting settings are read from the store on each upload.
class ImageHandler {
public:
    ImageHandler(std::filesystem::path imageDir, std::shared_ptr<config::ConfigStore> settings,
                 const ImageHandlerOptions& options = {});

    // POST /api/images/upload: a multipart/form-data body with a file part "file".
    Response Upload(Request& request) const;

    // POST /api/images/rehost: {"localUrl": "/images/<name>"} (or the full local address). Sends
    // an image already in the image folder to the image host again; answers {"success", "url"}
    // or {"success", "error"}.
    Response Rehost(Request& request) const;

    // Sends the bytes to the image host as a file part "file" and gives the public address.
    Result<std::string> uploadToExternal(std::stop_token token, std::string_view data,
                                         const std::string& fileName,
                                         const std::string& contentType) const;

private:
    // As uploadToExternal, with the bytes read from the stored file straight into the form, so
    // that the upload's request body can be freed first.
    Result<std::string> uploadFileToExternal(std::stop_token token, const std::string& path,
                                             const std::string& fileName,
                                             const std::string& contentType) const;
    // The form is built only once a send slot is held: waiting uploads hold no copy.
    using FormBuilder = std::function<Result<httputil::MultipartBody>()>;
    Result<std::string> sendToHost(std::stop_token token, const FormBuilder& build,
                                   const std::string& fileName,
                                   const std::string& contentType) const;

    std::filesystem::path imageDir_;
    std::shared_ptr<config::ConfigStore> settings_;
    httputil::Client client_;
    // Sends to the image host in flight, capped like the gateways' (gateway_concurrency).
    std::shared_ptr<httputil::HostLimiter> hostSlots_;
};

std::shared_ptr<ImageHandler> NewImageHandler(std::filesystem::path imageDir,
                                              std::shared_ptr<config::ConfigStore> settings,
                                              const ImageHandlerOptions& options = {});

} // namespace reelvane::api::handler
