#include "platform/loopback_post.h"

#include <curl/curl.h>

#include <memory>

namespace ovelin::platform {

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    // An answer of aria2's RPC is a few hundred bytes; more than this is not one.
    constexpr std::size_t kLimit = 1 << 20;
    if (body->size() + size * count > kLimit) return 0;
    body->append(data, size * count);
    return size * count;
}

}  // namespace

LoopbackAnswer PostToLoopback(int port, std::string_view path, std::string_view body, long timeoutMs) {
    LoopbackAnswer answer;
    try {
        const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl) return answer;
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + std::string(path);
        const std::string payload(body);
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                                     &curl_slist_free_all);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        // A proxy from the environment must never see the call (nor its token).
        curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
        if (curl_easy_perform(curl.get()) != CURLE_OK) {
            answer.body.clear();
            return answer;
        }
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
        answer.ok = true;
    } catch (...) {
        answer = LoopbackAnswer{};
    }
    return answer;
}

}  // namespace ovelin::platform
