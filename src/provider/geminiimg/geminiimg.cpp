/*
 * Makes an image with one gateway exchange and leaves it as a file in the image folder. Submit
 * builds the request, posts it, decodes the answer and hands it to storeImage; a failure at any of
 * these steps ends as a SubmitResult with Success false and a masked Error, not as an error value.
 * Poll therefore has nothing to fetch. ValidateParams is a separate check that Submit does not run
 * itself.
 */
#include "provider/geminiimg/geminiimg.h"

#include "config/file_ops.h"
#include "provider/geminiimg/answer.h"
#include "provider/geminiimg/base64.h"
#include "provider/geminiimg/image_file.h"
#include "provider/geminiimg/request.h"
#include "provider/result_text.h"
#include "provider/validation.h"

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <filesystem>

namespace reelvane::provider::geminiimg {

namespace {

constexpr std::string_view kName = "geminiimg";

// Skips text parts and images with empty data, so parts [text, image] give the second. The pointer
// leads into `candidate` and is valid only as long as that lives.
const Part* firstImagePart(const Candidate& candidate) {
    for (const auto& part : candidate.Parts) {
        if (part.InlineData && !part.InlineData->Data.empty())
            return &part;
    }
    return nullptr;
}

// Reads the first candidate unchecked, so the caller must have refused an empty list before. The
// image data is left out, which keeps this record small; absent usage figures appear as an
// explicit null.
boost::json::object rawResponse(const GeminiResponse& response) {
    boost::json::object raw;
    raw["modelVersion"] = response.ModelVersion;
    raw["responseId"] = response.ResponseId;
    raw["finishReason"] = response.Candidates.front().FinishReason;
    if (response.UsageMetadata) {
        boost::json::object usage;
        usage["promptTokenCount"] = response.UsageMetadata->PromptTokenCount;
        usage["candidatesTokenCount"] = response.UsageMetadata->CandidatesTokenCount;
        usage["totalTokenCount"] = response.UsageMetadata->TotalTokenCount;
        raw["usageMetadata"] = std::move(usage);
    } else {
        raw["usageMetadata"] = nullptr;
    }
    return raw;
}

// The answer turned into a stored image; every failure is a text for the user.
Result<SubmitResult> storeImage(const GeminiResponse& response, const std::string& imageDir) {
    // Looked at first, because an error answer without candidates would otherwise be reported as
    // having no result, hiding the gateway's own code and message.
    if (response.Error)
        return fail(fmt::format("[{}] {}", response.Error->Code, response.Error->Message));
    if (response.Candidates.empty())
        return fail("没有生成结果");
    const auto& candidate = response.Candidates.front();
    // An absent reason reads as empty and is accepted like "STOP". Any other, say "SAFETY",
    // refuses the answer even when it carries an image.
    if (!candidate.FinishReason.empty() && candidate.FinishReason != "STOP")
        return fail(fmt::format("生成被中断: {}", candidate.FinishReason));
    const Part* part = firstImagePart(candidate);
    if (!part)
        return fail("响应中没有图片数据");

    const auto& image = *part->InlineData;
    auto name = newImageFileName(extensionFor(image.MimeType));
    if (!name)
        return fail(name.error().wrap("保存图片失败"));
    const auto path = (std::filesystem::path(imageDir) / *name).string();
    if (auto made = config::mkdirAll(imageDir, 0755); !made)
        return fail(made.error().wrap("创建目录失败"));
    // Decoding comes before the file is created, so bad base64 leaves no file, though the folder
    // may already have been made.
    auto bytes = decodeBase64(image.Data);
    if (!bytes)
        return fail(bytes.error().wrap("解码图片失败"));
    if (auto written = writeImageFile(path, *bytes); !written)
        return fail(written.error().wrap("保存图片失败"));

    // The web address and the local path end in the same file name: "ab12cd34_1700000000000.png"
    // is stored under imageDir and addressed as "/images/ab12cd34_1700000000000.png".
    SubmitResult result;
    result.Success = true;
    result.ExternalTaskID = response.ResponseId;
    result.MediaURL = "/images/" + *name;
    result.LocalMediaPath = path;
    result.MimeType = image.MimeType;
    result.IsCompleted = true;
    result.RawResponse = rawResponse(response);
    return result;
}

} // namespace

GeminiImgProvider::GeminiImgProvider(std::shared_ptr<config::ConfigStore> cfg,
                                     ClientOverrides overrides)
    : GatewayProvider(std::move(cfg),
                      {httputil::WithTimeout(std::chrono::seconds(180)),
                       httputil::WithMaxRetries(2),
                       httputil::WithRetryDelay(std::chrono::seconds(3))},
                      overrides) {}

Result<SubmitResult> GeminiImgProvider::Submit(std::stop_token token,
                                               const SubmitParams& params) const {
    // One snapshot serves the whole call, so the key masked in the error texts is the key that was
    // sent, even if the settings change while the request runs.
    const auto cfg = cfg_->snapshot();
    const boost::json::value body = buildRequestBody(params);
    const httputil::Headers headers{{"Content-Type", "application/json"}};
    // The key travels in the query; the client leaves queries out of its error texts, and every
    // text below is masked once more in case the gateway quotes the key back.
    auto answer = client_.PostJSON(
        std::move(token), requestURL(cfg->ZBaseURL, params.Model, cfg->ZKey), body, headers);
    // Success starts out false, so each early return below needs to set only Error.
    SubmitResult result;
    if (!answer) {
        result.Error = cleanResultText(answer.error().text, cfg->ZKey);
        return result;
    }
    auto response = decodeResponse(*answer);
    if (!response) {
        result.Error = cleanResultText(response.error().wrap("无效的响应格式").text, cfg->ZKey);
        return result;
    }
    auto stored = storeImage(*response, cfg->ImageDir);
    if (!stored) {
        result.Error = cleanResultText(stored.error().text, cfg->ZKey);
        return result;
    }
    return stored;
}

// Answers "completed" for any id, without looking at it or calling the gateway.
Result<PollResult> GeminiImgProvider::Poll(std::stop_token, const std::string&) const {
    PollResult result;
    result.Status = std::string(StatusCompleted);
    result.Progress = 100;
    return result;
}

ValidationResult GeminiImgProvider::ValidateParams(const SubmitParams& params) const {
    ValidationResult result;
    // Ratio and size are judged against the model's entry, so without one the check ends here with
    // what has been gathered so far.
    const auto entry = checkPromptAndModel(*cfg_->snapshot(), kName, params, result);
    if (!entry)
        return result;
    // An empty ratio or size counts as not given and passes. Both checks run, so one call can
    // report both.
    if (!params.AspectRatio.empty() && !entry->IsValidAspectRatio(params.AspectRatio))
        result.add(invalidRatioMessage(params.AspectRatio, *entry));
    if (!params.ImageSize.empty() && !entry->IsValidSize(params.ImageSize)) {
        result.add(
            fmt::format("无效的尺寸: {}，可选: {}", params.ImageSize, listText(entry->Sizes)));
    }
    return result;
}

std::shared_ptr<GeminiImgProvider> NewGeminiImgProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                        ClientOverrides overrides) {
    return std::make_shared<GeminiImgProvider>(std::move(cfg), std::move(overrides));
}

} // namespace reelvane::provider::geminiimg
