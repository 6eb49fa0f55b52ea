#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

namespace ovelin::platform {

// One GET. Further kinds of request (a header-only probe, say) fit as further fields here.
struct HttpRequest {
    std::string url;
    // A body larger than this (after decoding) is a failed fetch; nothing beyond it is held.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    // Validators of a copy the caller keeps: sent as If-None-Match / If-Modified-Since when not
    // empty, so that an unchanged document comes back as a bodiless 304.
    std::string ifNoneMatch;
    std::string ifModifiedSince;
};

// Why a transfer failed, as far as a user can do something about it.
enum class HttpFailure {
    None,              // the transfer ended normally (whatever the status)
    HostNotFound,      // the name could not be resolved
    Refused,           // nothing listens there
    TimedOut,          // no connection in time, or the transfer crawled
    Certificate,       // the server's certificate is not trusted
    SecureConnection,  // another TLS failure
    TooLarge,          // the body is over the request's limit
    Cut,               // the transfer ended early: a cut connection, a broken chunked or HTTP/2 stream,
                       // a declared length not delivered, a body that cannot be decoded
    Other,
};

struct HttpResponse {
    // The transfer ended normally and the whole body arrived (whatever the status). False for
    // every transfer that ended in an error, whatever its framing: no connection, a declared
    // length not delivered, a chunked or HTTP/2 stream cut short, a body over the limit, an
    // undecodable encoding.
    bool ok = false;
    HttpFailure failure = HttpFailure::Other;  // None exactly when `ok`
    long status = 0;                           // 0 when no answer came, and for ftp, which has no HTTP status
    std::string body;
    // The validators of the answer, or empty (also when they hold anything but printable
    // ASCII: such a value is never stored nor sent back).
    std::string etag;
    std::string lastModified;
    // The request went through a proxy; the proxy's own answer to a tunnel request (CONNECT, for
    // https), 0 without one.
    bool viaProxy = false;
    long proxyStatus = 0;

    // A successful answer: the transfer ended normally with a 2xx status (or over ftp). An
    // error page (4xx, 5xx) or a redirect that was not followed is no content.
    bool succeeded() const { return ok && (status == 0 || status / 100 == 2); }
};

// HTTP client. Never throws and reports no error beyond the response: a failure gives
// `ok == false` and no body.
class HttpClient {
  public:
    virtual ~HttpClient() = default;

    using Done = std::function<void(std::size_t index, HttpResponse&& response)>;
    // Runs all `requests` at once and calls `done` on the calling thread as each one ends, in
    // the order they end. When `stop` is requested, outstanding requests are abandoned at once
    // and get no call; the function returns when every request has had its call or was
    // abandoned.
    virtual void fetchAll(const std::vector<HttpRequest>& requests, const Done& done,
                          std::stop_token stop = {}) = 0;

    // One request on the calling thread; a failed response when `stop` was requested.
    HttpResponse fetch(const HttpRequest& request, std::stop_token stop = {});
    // The body of `url`, whatever the status code. Empty when nothing could be read, when the
    // transfer ended in an error, or when `stop` was requested meanwhile.
    std::string get(const std::string& url, std::stop_token stop = {});
};

inline HttpResponse HttpClient::fetch(const HttpRequest& request, std::stop_token stop) {
    HttpResponse result;
    fetchAll(
        {request}, [&result](std::size_t, HttpResponse&& response) { result = std::move(response); },
        std::move(stop));
    return result;
}

inline std::string HttpClient::get(const std::string& url, std::stop_token stop) {
    HttpResponse response =
        fetch(HttpRequest{url, std::numeric_limits<std::size_t>::max(), {}, {}}, std::move(stop));
    return response.ok ? std::move(response.body) : std::string();
}

}  // namespace ovelin::platform
