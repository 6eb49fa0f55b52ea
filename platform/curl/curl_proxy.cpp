/*
 * Turns the proxy source's route for one address into libcurl options on an easy handle, and
 * reports whether the transfer goes through a proxy.
 */
#include "platform/curl/curl_proxy.h"

namespace ovelin::platform {

bool SetCurlProxy(CURL* easy, const ProxySource* source, const std::string& url) {
    const ProxyRoute route = source != nullptr ? source->routeFor(url) : ProxyRoute{};
    if (route.direct()) {
        // An empty proxy with every host bypassed keeps libcurl from taking a proxy from the
        // environment.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        return false;
    }
    // libcurl copies the strings: the route may go.
    curl_easy_setopt(easy, CURLOPT_PROXY, route.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, route.noProxy.c_str());
    if (!route.user.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, route.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, route.password.c_str());
    }
    return true;
}

}  // namespace ovelin::platform
