// The decoding of gateway answers under arbitrary bodies: submission and query answers of the
// M channel (sora2m and veo3m readings), of the Z channel (sora2z) and the image protocol's
// generateContent answer with its base64 image. The first byte picks the decoder, the rest is the
// body. Besides crashes and sanitizer reports, a finding is a result that breaks its promises: a
// success without a job id or with an error, a status outside the four known words, or an error
// text that still shows the key or is not UTF-8 once cleaned for display.

#include "provider/geminiimg/answer.h"
#include "provider/geminiimg/base64.h"
#include "provider/geminiimg/image_file.h"
#include "provider/mchannel/protocol.h"
#include "provider/result_text.h"
#include "provider/sora2z/sora2z.h"
#include "support/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace reelvane::provider;

constexpr std::string_view kKey = "sk-fuzz-Key";

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void checkErrorText(const std::string& text) {
    const auto shown = cleanResultText(text, kKey);
    check(shown.find(kKey) == std::string::npos);
    check(reelvane::utf8::isValid(shown));
}

void checkSubmit(const SubmitResult& r) {
    if (r.Success)
        check(!r.ExternalTaskID.empty() && r.Error.empty() && r.RawResponse.has_value());
    checkErrorText(r.Error);
}

void checkPoll(const PollResult& r) {
    check(r.Status == StatusPending || r.Status == StatusProcessing ||
          r.Status == StatusCompleted || r.Status == StatusFailed);
    checkErrorText(r.Error);
    checkErrorText(r.VideoURL);
}

void checkImageAnswer(std::string_view body) {
    auto response = geminiimg::decodeResponse(body);
    if (!response) {
        check(!response.error().text.empty());
        return;
    }
    for (const auto& candidate : response->Candidates) {
        for (const auto& part : candidate.Parts) {
            if (!part.InlineData)
                continue;
            const auto ext = geminiimg::extensionFor(part.InlineData->MimeType);
            check(ext == ".png" || ext == ".gif" || ext == ".webp" || ext == ".jpg");
            if (auto bytes = geminiimg::decodeBase64(part.InlineData->Data))
                check(bytes->size() <= part.InlineData->Data.size() * 3 / 4);
            else
                check(!bytes.error().text.empty());
        }
    }
    if (response->Error)
        checkErrorText(response->Error->Message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
    case 0:
        checkSubmit(mchannel::readSubmitAnswer(body, mchannel::Sora2Dialect));
        break;
    case 1:
        checkPoll(mchannel::readPollAnswer(body, mchannel::Sora2Dialect));
        break;
    case 2:
        checkSubmit(mchannel::readSubmitAnswer(body, mchannel::Veo3Dialect));
        break;
    case 3:
        checkPoll(mchannel::readPollAnswer(body, mchannel::Veo3Dialect));
        break;
    case 4:
        checkSubmit(sora2z::readSubmitAnswer(body));
        break;
    case 5:
        checkPoll(sora2z::readPollAnswer(body));
        break;
    default:
        checkImageAnswer(body);
        break;
    }
    return 0;
}
