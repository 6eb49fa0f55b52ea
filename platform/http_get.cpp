#include "platform/http_get.h"

#include "platform/curl/curl_http_client.h"

namespace ovelin::platform {

std::string HttpGet(const std::string& url, std::stop_token stop) {
    try {
        CurlHttpClient client;
        return client.get(url, std::move(stop));
    } catch (...) {
        return {};  // out of memory and the like: a failure is empty bytes
    }
}

}  // namespace ovelin::platform
