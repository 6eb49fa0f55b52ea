#pragma once

#include <string_view>

#include "platform/file_size_probe.h"
#include "platform/proxy_source.h"

namespace ovelin::platform {

// FileSizeProbe on libcurl, with the catalogue fetcher's rules: certificates checked, the proxy
// source's route (none without a source),
// redirects followed (http and https only, up to 10), 15 s to connect. The whole question is given
// up after kTimeLimitSeconds, so that a server that accepts and never answers cannot hold a download.
// `stop` ends a running question at once.
class CurlFileSizeProbe : public FileSizeProbe {
  public:
    CurlFileSizeProbe();

    ServedFile servedFile(const std::string& url, std::stop_token stop = {}) override;

    // Where questions go from now on; null: directly. The source must outlive the probe.
    void setProxySource(const ProxySource* source) { m_proxy = source; }

    static constexpr long kConnectSeconds = 15;
    static constexpr long kTimeLimitSeconds = 20;

  private:
    const ProxySource* m_proxy = nullptr;
};

// The size in a Content-Range value ("bytes 0-0/1234"); nothing for "*", junk, or more than 63 bits.
std::optional<std::uint64_t> ContentRangeTotal(std::string_view value);
// A decimal header value of at most 63 bits, blanks around it allowed; nothing otherwise.
std::optional<std::uint64_t> DecimalSize(std::string_view value);

}  // namespace ovelin::platform
