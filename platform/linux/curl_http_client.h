#pragma once

#include <cstddef>
#include <stop_token>
#include <string>

#include "platform/http_client.h"

namespace ovelin::platform {

// HttpClient on libcurl. Request settings: user agent "HTTPREAD"; a direct connection (no proxy,
// proxy environment variables ignored); "Cache-Control: no-cache" and "Pragma: no-cache" so that
// no cache answers; redirects followed (up to 10, http and https only), as the Windows fetcher
// does; the status code is not looked at. A dead server cannot hang a load: 15 s to connect, and
// the transfer is given up below 1 byte/s for 30 s. `stop` aborts a running transfer at once.
class CurlHttpClient : public HttpClient {
  public:
    CurlHttpClient();

    std::string get(const std::string& url, std::stop_token stop = {}) override;

    // Memory reserved up front for a declared Content-Length is capped, so that a lying header
    // cannot take the memory before a byte arrived.
    static constexpr std::size_t kMaxReservation = 256u << 20;
};

}  // namespace ovelin::platform
