/*
 * Runs one blocking HTTP request on a fresh libcurl handle, with a callback gathering the body
 * while the transfer runs and the status, content type and any transport error read afterwards.
 */
#include "curl_fetch.h"

#include <curl/curl.h>

namespace reelvane::mockgateway::test {
namespace {

// libcurl treats a return value other than the byte count it passed as a write error and aborts.
std::size_t append(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

} // namespace

Fetched fetch(const std::string& method, const std::string& url,
              const std::vector<std::string>& headers, const std::string& body) {
    Fetched result;
    CURL* curl = curl_easy_init();
    curl_slist* list = nullptr;
    for (const auto& h : headers)
        list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (method == "POST") {
        // libcurl does not copy these bytes, and the explicit size lets the body contain zero
        // bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    if (const CURLcode rc = curl_easy_perform(curl); rc != CURLE_OK)
        result.error = curl_easy_strerror(rc);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // The string belongs to the handle, so it is copied before cleanup; it is null when no type
    // was sent.
    if (char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        result.contentType = type;
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace reelvane::mockgateway::test
