#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/proxy_source.h"

namespace ovelin::platform {

// Sets the route of `url` on a transfer: the proxy, its bypass list and credentials, or a direct
// connection (proxy environment variables ignored) when there is no source or it says so. True when
// the transfer goes through a proxy.
bool SetCurlProxy(CURL* easy, const ProxySource* source, const std::string& url);

}  // namespace ovelin::platform
