/*
 * Maps an HTTP response to one Chinese cause line. Success gives an empty string. Proxy causes are
 * checked before anything else, then the status of an answer that did arrive, then the transport
 * failure of one that did not. Anything unclassified gets a generic line.
 */
#include "catalogue/fetch_failure_cause.h"

namespace ovelin::catalogue {

std::string FetchFailureCause(const platform::HttpResponse& response) {
    using platform::HttpFailure;
    if (response.succeeded()) return {};
    // Through a proxy, a refused connection or a request for credentials is the proxy's.
    if (response.viaProxy && (response.status == 407 || response.proxyStatus == 407))
        return std::string(kProxyAuthenticationCause);
    if (response.viaProxy && !response.ok && response.failure == HttpFailure::Refused)
        return std::string(kProxyRefusedCause);
    // An answer arrived but did not succeed. 404 and 410 mean the address is gone, and other codes
    // of 400 and up mean a refusal. Any lower status is reported as an answer that carries no
    // content.
    if (response.ok) {
        const std::string status = std::to_string(response.status);
        if (response.status == 404 || response.status == 410)
            return "原因: 服务器上没有这个文件(HTTP " + status + "),地址已失效";
        if (response.status >= 400) return "原因: 服务器拒绝了请求(HTTP " + status + ")";
        return "原因: 服务器的回答不是内容(HTTP " + status + ")";
    }
    switch (response.failure) {
        case HttpFailure::HostNotFound:
            return "原因: 找不到服务器(域名无法解析),请检查网络连接";
        case HttpFailure::Refused:
            return "原因: 服务器拒绝连接,请稍后重试";
        case HttpFailure::TimedOut:
            return "原因: 连接服务器超时,请检查网络连接或稍后重试";
        case HttpFailure::Certificate:
            return "原因: 服务器的安全证书不受信任(TLS),已拒绝连接";
        case HttpFailure::SecureConnection:
            return "原因: 无法与服务器建立安全连接(TLS)";
        case HttpFailure::TooLarge:
            return "原因: 服务器的回答过大,已放弃";
        case HttpFailure::Cut:
            return "原因: 传输中断,没有收到完整的内容,请稍后重试";
        // None and Other leave the switch and take the generic line after it.
        case HttpFailure::None:
        case HttpFailure::Other:
            break;
    }
    return "原因: 无法从服务器读取内容";
}

}  // namespace ovelin::catalogue
