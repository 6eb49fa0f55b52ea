#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/http_client.h"
#include "platform/proxy_source.h"

namespace ovelin::platform {

// HttpClient on libcurl. Request settings: user agent "HTTPREAD"; the route the proxy source gives
// each address (without one a direct connection, proxy environment variables ignored); "Cache-Control:
// no-cache" and "Pragma: no-cache" so that no cache answers; every encoding libcurl decodes is offered
// (Accept-Encoding); http, https and ftp only, also on redirects (up to 10 followed, as the Windows fetcher
// does); the status code is not looked at. A dead server cannot hang a load: 15 s to connect (name resolution
// included), and the transfer is given up below 1 KiB/s for 30 s.
//
// The requests of one fetchAll run at once on one libcurl multi handle, at most 8 connections
// per host, multiplexed over HTTP/2 where the server offers it. DNS answers, TLS sessions and
// open connections are kept in one share handle for the client's lifetime, so the icons reuse
// the catalogue's connection. Connections are handed between calls one call at a time: a call
// made while another runs on a different thread opens its own. A stop request wakes the wait at
// once, and an abandoned name lookup is left to finish on its own (libcurl's quick exit), so a
// stop never waits for the resolver.
class CurlHttpClient : public HttpClient {
  public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void fetchAll(const std::vector<HttpRequest>& requests, const Done& done,
                  std::stop_token stop = {}) override;

    // Where requests go from now on; null: directly. Set before requests run; the source must
    // outlive the client.
    void setProxySource(const ProxySource* source) { m_proxy = source; }

    // Memory reserved up front for a declared Content-Length is capped, so that a lying header
    // cannot take the memory before a byte arrived.
    static constexpr std::size_t kMaxReservation = 256u << 20;
    // Connections opened to one host at once.
    static constexpr long kMaxPerHost = 8;

  private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    const ProxySource* m_proxy = nullptr;
};

}  // namespace ovelin::platform
