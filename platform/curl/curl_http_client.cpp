#include "platform/curl/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "platform/curl/curl_proxy.h"
#include "platform/memory_hints.h"

namespace ovelin::platform {

namespace {

// A validator is sent back verbatim in a header line: anything but printable ASCII (a line
// break above all) could forge further headers, so such a value is dropped.
constexpr std::size_t kMaxValidator = 1024;
bool isSafeHeaderValue(const std::string& value) {
    return value.size() <= kMaxValidator && std::all_of(value.begin(), value.end(), [](char c) {
               return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
           });
}

std::string lastHeader(CURL* easy, const char* name) {
    curl_header* header = nullptr;
    // -1: the last request of a redirect chain, the one whose body was kept.
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr)
        return {};
    std::string value = header->value ? header->value : "";
    return isSafeHeaderValue(value) ? value : std::string();
}

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;  // set while the handle is added
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::string body;
    std::size_t maxBytes = 0;
    bool reserved = false;
    bool overLimit = false;
    bool finished = false;
    bool viaProxy = false;
    std::stop_token stop;

    ~Transfer() {
        if (multi != nullptr) curl_multi_remove_handle(multi, easy);
        if (easy != nullptr) curl_easy_cleanup(easy);
    }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    if (transfer.stop.stop_requested()) return CURL_WRITEFUNC_ERROR;
    const std::size_t bytes = size * count;
    if (bytes > transfer.maxBytes - transfer.body.size()) {
        transfer.overLimit = true;  // never more than the limit in memory
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer.reserved) {
        transfer.reserved = true;
        curl_off_t declared = -1;
        // A failed reservation only means the body grows as it arrives.
        if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > 0)
            try {
                transfer.body.reserve(
                    std::min<std::size_t>({static_cast<std::size_t>(declared),
                                           CurlHttpClient::kMaxReservation, transfer.maxBytes}));
                PreferHugePages(transfer.body);
            } catch (...) {
            }
    }
    try {
        transfer.body.append(data, bytes);  // amortised growth: linear in the body size
    } catch (...) {
        return CURL_WRITEFUNC_ERROR;  // no exception may cross libcurl
    }
    return bytes;
}

int progress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(userData)->stop.stop_requested() ? 1 : 0;
}

HttpFailure failureOf(CURLcode result) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFailure::HostNotFound;
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::Refused;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::TimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return HttpFailure::Certificate;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
            return HttpFailure::SecureConnection;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpFailure::TooLarge;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_GOT_NOTHING:
        case CURLE_WRITE_ERROR:
            return HttpFailure::Cut;
        default:
            return HttpFailure::Other;
    }
}

// What a finished transfer delivered.
HttpResponse responseOf(Transfer& transfer, CURLcode result) {
    HttpResponse response;
    CURL* e = transfer.easy;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    const char* scheme = nullptr;
    curl_easy_getinfo(e, CURLINFO_SCHEME, &scheme);
    // ftp's reply codes are no HTTP status: an ftp answer has none.
    const bool http =
        scheme != nullptr && (std::string_view(scheme) == "HTTP" || std::string_view(scheme) == "HTTPS" ||
                              std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
    response.status = http ? status : 0;
    response.viaProxy = transfer.viaProxy;
    if (transfer.viaProxy) curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &response.proxyStatus);
    curl_off_t declared = -1;
    curl_off_t received = 0;
    curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if (transfer.overLimit) {
        response.failure = HttpFailure::TooLarge;
        return response;
    }
    // A transfer that ended in an error is a failure whatever its framing: what arrived of a cut
    // chunked or HTTP/2 stream is no body. (Only a close-delimited body has no end of its own.)
    if (result != CURLE_OK) {
        response.failure = failureOf(result);
        return response;
    }
    // A declared length that was not delivered whole is a failure, never a padded body.
    // (The length counts the bytes on the wire, before any decoding.)
    if (declared >= 0 && received != declared) {
        response.failure = HttpFailure::Cut;
        return response;
    }
    response.ok = true;
    response.failure = HttpFailure::None;
    response.body = std::move(transfer.body);
    response.etag = lastHeader(e, "ETag");
    response.lastModified = lastHeader(e, "Last-Modified");
    return response;
}

}  // namespace

struct CurlHttpClient::Shared {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    // Whoever holds this may use the shared connections (libcurl does not share them between
    // threads running at the same time).
    std::mutex connections;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).unlock();
    }
};

CurlHttpClient::CurlHttpClient() : m_shared(std::make_unique<Shared>()) {
    // Thread-safe one-time initialisation (a function-local static is initialised once).
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
    m_shared->share = curl_share_init();
    if (m_shared->share != nullptr) {
        curl_share_setopt(m_shared->share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(m_shared->share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(m_shared->share, CURLSHOPT_USERDATA, m_shared.get());
        curl_share_setopt(m_shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(m_shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
}

CurlHttpClient::~CurlHttpClient() {
    if (m_shared->share != nullptr) curl_share_cleanup(m_shared->share);
}

void CurlHttpClient::fetchAll(const std::vector<HttpRequest>& requests, const Done& done,
                              std::stop_token stop) {
    if (requests.empty() || stop.stop_requested()) return;
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    // Connections are shared with other calls only while no other thread uses them (held until
    // the multi handle is gone).
    std::unique_lock connections(m_shared->connections, std::try_to_lock);
    // Without the connections the call keeps DNS answers and TLS sessions of its own too: the
    // share handle holds all three.
    CURLSH* share = connections.owns_lock() ? m_shared->share : nullptr;
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        for (std::size_t i = 0; i < requests.size(); ++i) done(i, {});
        return;
    }
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxPerHost);
    curl_multi_setopt(multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);

    // Destroyed before the multi handle: each transfer leaves it first.
    std::vector<std::unique_ptr<Transfer>> transfers;
    transfers.reserve(requests.size());
    std::size_t outstanding = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const HttpRequest& request = requests[i];
        auto transfer = std::make_unique<Transfer>();
        transfer->easy = curl_easy_init();
        transfer->maxBytes = request.maxBytes;
        transfer->stop = stop;
        curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
        transfer->headers.reset(headers);
        bool built = transfer->easy != nullptr && headers != nullptr &&
                     curl_slist_append(headers, "Pragma: no-cache") != nullptr;
        if (built && !request.ifNoneMatch.empty() && isSafeHeaderValue(request.ifNoneMatch))
            built = curl_slist_append(headers, ("If-None-Match: " + request.ifNoneMatch).c_str()) != nullptr;
        if (built && !request.ifModifiedSince.empty() && isSafeHeaderValue(request.ifModifiedSince))
            built = curl_slist_append(headers, ("If-Modified-Since: " + request.ifModifiedSince).c_str()) !=
                    nullptr;
        CURL* e = transfer->easy;
        if (built) {
            curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
            curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
            curl_easy_setopt(e, CURLOPT_USERAGENT, "HTTPREAD");
            transfer->viaProxy = SetCurlProxy(e, m_proxy, request.url);
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // all that libcurl decodes
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
            curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
            // Over TLS, wait to learn whether the first connection multiplexes (HTTP/2) instead
            // of opening more; plain http never does, and waiting would cost a round trip.
            if (request.url.size() > 6 && (request.url[4] == 's' || request.url[4] == 'S') &&
                request.url[5] == ':')
                curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
            // A dead or crawling server must not hold a catalogue load: no connection within
            // 15 s (the name lookup included), or less than 1 KiB/s for 30 s, fails the fetch.
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 15L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1024L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 30L);
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            // An abandoned name lookup is not waited for.
            curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
            if (request.maxBytes < static_cast<std::size_t>(INT64_MAX))
                curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, transfer.get());
            // One large document reads faster in large pieces; many small ones keep the default.
            if (requests.size() == 1) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 512L * 1024L);
            if (share != nullptr) curl_easy_setopt(e, CURLOPT_SHARE, share);
            built = curl_multi_add_handle(multi.get(), e) == CURLM_OK;
        }
        if (built) {
            transfer->multi = multi.get();
            ++outstanding;
        } else {
            transfer->finished = true;
        }
        transfers.push_back(std::move(transfer));
    }
    for (std::size_t i = 0; i < transfers.size(); ++i)
        if (transfers[i]->finished) done(i, {});

    // A stop request wakes the wait at once (curl_multi_wakeup) instead of at the next poll.
    const std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
    while (outstanding > 0 && !stop.stop_requested()) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            void* tag = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &tag);
            const auto index = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(tag));
            Transfer& transfer = *transfers.at(index);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi.get(), transfer.easy);
            transfer.multi = nullptr;
            transfer.finished = true;
            --outstanding;
            if (stop.stop_requested()) break;  // an aborted transfer is no answer
            HttpResponse response = responseOf(transfer, result);
            transfer.body = std::string();  // released now, not when the last request ends
            done(index, std::move(response));
        }
        if (outstanding == 0 || stop.stop_requested()) break;
        if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    if (stop.stop_requested()) return;  // the transfers detach from the multi handle as they go
    for (std::size_t i = 0; i < transfers.size(); ++i)
        if (!transfers[i]->finished) done(i, {});  // the multi handle failed
}

}  // namespace ovelin::platform
