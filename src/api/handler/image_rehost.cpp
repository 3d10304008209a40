/*
 * Sends an image already stored in the image folder to the image host again and answers with its
 * public address. The address in the body is narrowed step by step to a bare name, a resolved path
 * and a regular file of accepted size and type, and the first step that fails answers at once. The
 * bytes are read only once the hosting settings allow the upload, so requests refused earlier cost
 * no large read. A missing file answers 404, while hosting being off or a failed upload answers
 * 200 with "success" false.
 */
#include "api/binding/json_body.h"
#include "api/handler/image_handler.h"
#include "api/handler/image_signature.h"
#include "api/handler/local_image_url.h"
#include "api/static_files.h"
#include "config/config_store.h"
#include "config/file_ops.h"
#include "support/logger.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>

namespace reelvane::api::handler {

namespace {

constexpr std::string_view kBadBody = "请求体必须是包含 localUrl 的 JSON 对象";
constexpr std::string_view kMissing = "图片不存在: ";
constexpr std::string_view kTooLarge = "文件过大，最大支持 10MB";
constexpr std::string_view kBadType = "不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP";
constexpr std::string_view kReadFailed = "读取文件失败";
constexpr std::string_view kHostingOff = "图床未启用，请先在设置中开启图床并填写图床地址";

Response rehostFailure(int status, std::string_view text) {
    return Response::json(status, boost::json::object{{"success", false}, {"error", text}});
}

Result<std::string> localUrlOf(std::string_view body) {
    auto value = binding::parseJsonBody(body);
    if (!value || !value->is_object())
        return fail(std::string(kBadBody));
    const auto* url = value->get_object().if_contains("localUrl");
    // A missing key gives a null pointer, so that is tested before the value's kind; {"localUrl":
    // 5} gets the same answer as a body that is no JSON.
    if (url == nullptr || !url->is_string())
        return fail(std::string(kBadBody));
    return std::string(url->get_string());
}

} // namespace

Response ImageHandler::Rehost(Request& request) const {
    auto localUrl = localUrlOf(request.body);
    if (!localUrl)
        return rehostFailure(400, localUrl.error().text);
    auto name = localImageName(*localUrl);
    if (!name)
        return rehostFailure(400, name.error().text);

    // Resolved as the static route resolves it: a link out of the folder names no image of it.
    const auto resolved = resolveInFolder(imageDir_, *name);
    if (!resolved)
        return rehostFailure(404, std::string(kMissing) + *name);
    const std::string path = resolved->string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return rehostFailure(404, std::string(kMissing) + *name);
    // Refused by its size before any byte is read: 10485760 bytes pass, 10485761 do not.
    if (static_cast<std::size_t>(st.st_size) > kMaxImageBytes)
        return rehostFailure(400, kTooLarge);
    const auto contentType =
        getContentTypeFromExt(std::filesystem::path(*name).extension().string());
    if (contentType.empty())
        return rehostFailure(400, kBadType);

    const auto settings = settings_->snapshot();
    if (!settings->ImageHosting || !settings->ImageHosting->Enabled)
        return rehostFailure(200, kHostingOff);

    auto data = config::readWholeFile(path);
    // The file can vanish between the stat and this read, so ENOENT is still answered as a missing
    // image.
    if (!data)
        return data.error().errnum == ENOENT ? rehostFailure(404, std::string(kMissing) + *name)
                                             : rehostFailure(500, kReadFailed);
    // It can also have grown since the stat, so the size actually read is measured again.
    if (data->size() > kMaxImageBytes)
        return rehostFailure(400, kTooLarge);
    if (imageTypeOfContent(*data).empty())
        return rehostFailure(400, kBadType);

    auto remote = uploadToExternal(request.token, *data, *name, std::string(contentType));
    if (!remote) {
        log::info(fmt::format("图床上传失败: {}", remote.error().text));
        return rehostFailure(200, fmt::format("图床上传失败: {}", remote.error().text));
    }
    log::info(fmt::format("图片上传成功: {} -> {}", *name, *remote));
    return Response::json(200, boost::json::object{{"success", true}, {"url", *remote}});
}

} // namespace reelvane::api::handler
