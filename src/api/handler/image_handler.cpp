/*
 * Takes an uploaded image, stores it on disk and, when hosting is on, passes it to the image host.
 * The local copy is written first and decides success: a failure at the host only adds a warning
 * to a 200 answer. Two entry points send to the host, one from memory and one from a file, and
 * both hand a form builder to the same sending routine. That routine waits for a slot, builds the
 * form, posts it and reads the URL from the answer.
 */
#include "api/handler/image_handler.h"

#include "api/multipart/form_data.h"
#include "config/config_store.h"
#include "httputil/multipart.h"
#include "support/atomic_file.h"
#include "support/logger.h"
#include "support/time_text.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reelvane::api::handler {

namespace {

// Pairs a content type with the extension a stored file gets; the lookups below search the one
// table in both directions.
struct ImageType {
    std::string_view contentType;
    std::string_view ext;
};

constexpr std::array<ImageType, 4> kImageTypes{{
    {"image/jpeg", ".jpg"},
    {"image/png", ".png"},
    {"image/gif", ".gif"},
    {"image/webp", ".webp"},
}};

constexpr std::string_view kNoFile = "请选择要上传的图片";
constexpr std::string_view kBadType = "不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP";
constexpr std::string_view kTooLarge = "文件过大，最大支持 10MB";
constexpr std::string_view kSaveFailed = "保存文件失败";
constexpr std::string_view kHostingOff = "图床未启用，图片仅保存在本地，无法提交给AI服务生成视频";

// Puts errors in the same JSON shape as a finished upload, with `success` at its default and the
// reason in `error`.
Response failure(int status, std::string_view text) {
    ImageUploadResult result;
    result.Error = std::string(text);
    return Response::json(status, toJson(result));
}

// The first 12 characters of the lower-case hexadecimal MD5 digest.
Result<std::string> shortMd5(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return fail("md5 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two digits, high half first, so 0xAF becomes "af" and six bytes make the 12
    // characters.
    for (unsigned int i = 0; i < 6 && i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xf];
    }
    return hex;
}

// Absent and null both pass; a value of another kind does not.
bool isOptionalText(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v == nullptr || v->is_null() || v->is_string();
}

// The parser may hold a whole number as signed or unsigned, so both kinds are looked at. A number
// with a fraction, such as 1.5, is a double and fails.
bool isOptionalInt64(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || v->is_null() || v->is_int64())
        return true;
    return v->is_uint64() &&
           v->as_uint64() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
}

// The image host's answer: {"url": text, "created": integer, "error": text}; gives `url`,
// empty when absent. A body that is not such an object is a decoding error.
Result<std::string> decodeHostAnswer(std::string_view body) {
    boost::system::error_code ec;
    const auto value = boost::json::parse(body, ec);
    if (ec)
        return fail(ec.message());
    // Null is read as an answer without fields; the empty URL is then refused by sendToHost.
    if (value.is_null())
        return std::string();
    if (!value.is_object())
        return fail(fmt::format("cannot decode {} into the image host answer",
                                boost::json::to_string(value.kind())));
    const auto& o = value.get_object();
    // `error` and `created` are checked for their type but not returned; sendToHost quotes the
    // host's body when the URL is missing.
    if (!isOptionalText(o, "url") || !isOptionalText(o, "error"))
        return fail("image host answer: url and error must be texts");
    if (!isOptionalInt64(o, "created"))
        return fail("image host answer: created must be an integer");
    const auto* url = o.if_contains("url");
    return url && url->is_string() ? std::string(url->get_string()) : std::string();
}

// Reads the whole file at `path` onto the end of `out`, which has room reserved for it.
Status appendFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(fmt::format("读取图片失败: {}", std::strerror(errno)));
    struct stat st {};
    Status status;
    // The size is checked again here because the file may have changed since it was written. It
    // also bounds the resize below.
    if (::fstat(fd, &st) != 0 || std::size_t(st.st_size) > kMaxImageBytes) {
        status = fail("读取图片失败: 文件大小不符");
    } else {
        // Data goes behind what `out` already holds. With 150 bytes there and a file of 1000, the
        // text grows to 1150; a first read of 600 lands at 150 and the next one starts at 750.
        const std::size_t at = out.size();
        out.resize(at + std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < std::size_t(st.st_size)) {
            const ssize_t n = ::read(fd, out.data() + at + done, std::size_t(st.st_size) - done);
            // A signal interrupted the call before it read anything, so it is simply tried again.
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before its measured size. Going on would loop forever, and
            // accepting it would leave zero bytes at the end of the image. `out` keeps its
            // enlarged size on failure, so the caller must drop it.
            if (n <= 0) {
                status = fail("读取图片失败: 文件在读取时变短");
                break;
            }
            done += std::size_t(n);
        }
    }
    ::close(fd);
    return status;
}

} // namespace

// `warning` and `error` appear only when they hold text; the other fields are written each time,
// even when empty.
boost::json::value toJson(const ImageUploadResult& r) {
    boost::json::object o;
    o["success"] = r.Success;
    o["localUrl"] = r.LocalURL;
    o["localPath"] = r.LocalPath;
    o["remoteUrl"] = r.RemoteURL;
    o["filename"] = r.Filename;
    if (!r.Warning.empty())
        o["warning"] = r.Warning;
    if (!r.Error.empty())
        o["error"] = r.Error;
    return o;
}

// The match is exact: "image/jpg" is refused, as the table only knows "image/jpeg".
bool isValidImageType(std::string_view contentType) {
    for (const auto& t : kImageTypes)
        if (t.contentType == contentType)
            return true;
    return false;
}

// Falls back to ".jpg" for an unknown type; Upload does not reach that case, since it has refused
// such types before.
std::string getExtFromContentType(std::string_view contentType) {
    for (const auto& t : kImageTypes)
        if (t.contentType == contentType)
            return std::string(t.ext);
    return ".jpg";
}

// Expects the dot and lower case, as in ".png"; anything not in the table gives an empty view.
std::string_view getContentTypeFromExt(std::string_view ext) {
    for (const auto& t : kImageTypes)
        if (t.ext == ext)
            return t.contentType;
    return {};
}

// The client makes no retries, so a post that fails midway is not sent to the host a second time.
// The limiter reads its limit from the settings through a callback, which lets a saved change take
// effect without a new handler. The callback holds a weak pointer, so it does not keep the store
// alive, and allows one request at a time once the store is gone.
ImageHandler::ImageHandler(std::filesystem::path imageDir,
                           std::shared_ptr<config::ConfigStore> settings,
                           const ImageHandlerOptions& options)
    : imageDir_(std::move(imageDir)), settings_(std::move(settings)),
      client_(httputil::NewClient(
          {httputil::WithMaxRetries(0), httputil::WithTimeout(options.hostTimeout)})),
      hostSlots_(std::make_shared<httputil::HostLimiter>([settings = std::weak_ptr(settings_)] {
          const auto store = settings.lock();
          return store ? store->snapshot()->GatewayConcurrency : 1;
      })) {}

Response ImageHandler::Upload(Request& request) const {
    // The server already bounds the body; the parser's own limits stay at their defaults.
    auto parts = multipart::parseRequest(request.header("Content-Type"), request.body);
    if (!parts)
        return failure(400, kNoFile);
    const auto* file = multipart::findFile(*parts, "file");
    if (file == nullptr)
        return failure(400, kNoFile);
    if (!isValidImageType(file->contentType))
        return failure(400, kBadType);
    if (file->data.size() > kMaxImageBytes)
        return failure(400, kTooLarge);

    // The name joins the digest and the time, as in 0a1b2c3d4e5f_1700000000000.png. The time keeps
    // a later upload of the same image from taking the earlier file's name, and nothing of the
    // client's file name enters the path.
    auto digest = shortMd5(file->data);
    if (!digest)
        return failure(500, kSaveFailed);
    const auto millis = unixMillis(std::chrono::system_clock::now());
    const auto name =
        fmt::format("{}_{}{}", *digest, millis, getExtFromContentType(file->contentType));
    const auto path = (imageDir_ / name).string();
    if (auto st = replaceFile(path, file->data, 0644); !st)
        return failure(500, kSaveFailed);

    ImageUploadResult result;
    result.Success = true;
    result.LocalURL = "/images/" + name;
    result.LocalPath = path;
    result.Filename = name;

    // From here on the upload counts as done. Host trouble of any kind, a cancelled wait included,
    // only fills Warning.
    const auto settings = settings_->snapshot();
    if (settings->ImageHosting && settings->ImageHosting->Enabled) {
        // Copied because `file` points into `parts` and must not be used once they are cleared.
        const std::string fileName = *file->fileName, contentType = file->contentType;
        // The image is on disk now; the body (and the views into it) go, and the form sent on
        // is read back from the file.
        parts->clear();
        // Swapping with an empty string gives the memory back, where clear() may keep the
        // capacity. Without it the body and the form would both be held during the whole send.
        std::string().swap(request.body);
        auto remote = uploadFileToExternal(request.token, path, fileName, contentType);
        if (remote) {
            result.RemoteURL = *remote;
            log::info(fmt::format("图片上传成功: {} -> {}", name, *remote));
        } else {
            log::info(fmt::format("图床上传失败: {}", remote.error().text));
            result.Warning = fmt::format("图床上传失败: {}，图片已保存本地", remote.error().text);
        }
    } else {
        log::info(fmt::format("图片上传: {} (图床未启用)", name));
        result.Warning = std::string(kHostingOff);
    }
    return Response::json(200, toJson(result));
}

// The part is sent as application/octet-stream whatever the image is; `contentType` only goes into
// the log line for a refused upload.
Result<std::string> ImageHandler::uploadToExternal(std::stop_token token, std::string_view data,
                                                   const std::string& fileName,
                                                   const std::string& contentType) const {
    return sendToHost(
        token,
        [&] {
            return httputil::buildMultipart({},
                                            {{"file", fileName, "application/octet-stream", data}});
        },
        fileName, contentType);
}

// Reads the image straight into the form, so that it is held in memory once. The builder runs
// inside sendToHost, after the slot is granted, and thus an upload that is still waiting has not
// loaded its file.
Result<std::string> ImageHandler::uploadFileToExternal(std::stop_token token,
                                                       const std::string& path,
                                                       const std::string& fileName,
                                                       const std::string& contentType) const {
    return sendToHost(
        token,
        [&]() -> Result<httputil::MultipartBody> {
            // Built around no data, the form splits into the part's head and the closing line.
            auto form =
                httputil::buildMultipart({}, {{"file", fileName, "application/octet-stream", {}}});
            if (!form)
                return form;
            // Must equal the end of the built form byte for byte, as only its length is cut off.
            // With the boundary "abc" it is 11 bytes: line break, "--abc--", line break.
            const std::string tail = "\r\n--" + form->boundary + "--\r\n";
            std::string body = std::move(form->body);
            body.resize(body.size() - tail.size());
            std::error_code ec;
            // Used only to reserve room, so that appending does not move a large text. An error
            // here is passed over, because appendFile opens the same path and reports the failure
            // itself.
            const auto size = std::filesystem::file_size(path, ec);
            body.reserve(body.size() + (ec ? 0 : std::size_t(size)) + tail.size());
            TRY(appendFile(path, body));
            body += tail;
            // The boundary has not changed, so the form's content type still fits the body put
            // together by hand.
            form->body = std::move(body);
            return form;
        },
        fileName, contentType);
}

// Does the common part of both uploads and gives the image's URL. It takes its own snapshot, so
// the address is the one in force when this call starts, and an empty address fails before any
// waiting.
Result<std::string> ImageHandler::sendToHost(std::stop_token token, const FormBuilder& build,
                                             const std::string& fileName,
                                             const std::string& contentType) const {
    const auto settings = settings_->snapshot();
    if (!settings->ImageHosting || settings->ImageHosting->URL.empty())
        return fail("图床地址未配置");

    // Held in a named variable until the function returns, so the slot covers building the form,
    // sending it and reading the answer.
    const auto slot = hostSlots_->acquire(token, httputil::originOf(settings->ImageHosting->URL));
    if (!slot)
        return std::unexpected(Error("请求已取消", Error::Kind::Cancelled));
    auto form = TRY(build());
    httputil::Request request;
    request.method = "POST";
    request.url = settings->ImageHosting->URL;
    request.headers["Content-Type"] = form.contentType;
    request.body = std::move(form.body);

    const httputil::Response answer = TRY(client_.Send(token, request));
    // Only 200 counts as success; another 2xx status, such as 201, fails too.
    if (answer.status != 200) {
        log::info(fmt::format("图床上传失败 - 状态码: {}, 响应: {}, 文件名: {}, Content-Type: {}",
                              answer.status, answer.body, fileName, contentType));
        return fail(fmt::format("图床返回状态码: {}, 响应: {}", answer.status, answer.body));
    }
    auto url = decodeHostAnswer(answer.body);
    if (!url) {
        log::info(fmt::format("解析图床响应失败: {}, 响应: {}", url.error().text, answer.body));
        return fail(fmt::format("解析图床响应失败: {}", url.error().text));
    }
    // A well-formed answer may still lack the URL, so the host's body is quoted to show the reason
    // it gave.
    if (url->empty())
        return fail(fmt::format("图床响应中没有 URL: {}", answer.body));
    return std::move(*url);
}

std::shared_ptr<ImageHandler> NewImageHandler(std::filesystem::path imageDir,
                                              std::shared_ptr<config::ConfigStore> settings,
                                              const ImageHandlerOptions& options) {
    return std::make_shared<ImageHandler>(std::move(imageDir), std::move(settings), options);
}

} // namespace reelvane::api::handler
