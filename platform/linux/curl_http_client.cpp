#include "platform/linux/curl_http_client.h"

#include <curl/curl.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace ovelin::platform {

namespace {

// A large body is written into fresh memory page by page; asking for huge pages where the kernel
// grants them on request cuts the page faults that otherwise cost more than the copy itself.
void preferHugePages(std::string& body) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + body.capacity()) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

struct Transfer {
    CURL* easy = nullptr;
    std::string body;
    bool reserved = false;
    std::stop_token stop;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    if (transfer.stop.stop_requested()) return CURL_WRITEFUNC_ERROR;
    const std::size_t bytes = size * count;
    if (!transfer.reserved) {
        transfer.reserved = true;
        curl_off_t declared = -1;
        // A failed reservation only means the body grows as it arrives.
        if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > 0)
            try {
                transfer.body.reserve(static_cast<std::size_t>(
                    std::min<curl_off_t>(declared, CurlHttpClient::kMaxReservation)));
                preferHugePages(transfer.body);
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

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

CurlHttpClient::CurlHttpClient() {
    // Thread-safe one-time initialisation (a function-local static is initialised once).
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

std::string CurlHttpClient::get(const std::string& url, std::stop_token stop) {
    if (stop.stop_requested()) return {};
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return {};
    // Appending to a list keeps its head, so the owner only needs the first node.
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (!headers || curl_slist_append(headers.get(), "Pragma: no-cache") == nullptr) return {};

    Transfer transfer;
    transfer.easy = easy.get();
    transfer.stop = stop;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "HTTPREAD");
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A dead or crawling server must not hold a catalogue load: no connection within 15 s, or
    // less than 1 KiB/s for 30 s, ends the fetch with empty bytes.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 512L * 1024L);

    // The multi interface lets a stop request wake the wait at once (curl_multi_wakeup) instead
    // of waiting for the next progress call.
    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return {};
    CURLcode result = CURLE_OK;
    {
        std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) break;
            if (stop.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        if (result == CURLE_OK) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == e) result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), e);
    if (stop.stop_requested()) return {};

    curl_off_t declared = -1;
    curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared >= 0) {
        // A declared length that was not delivered whole is a failure, never a padded body.
        if (result != CURLE_OK || static_cast<curl_off_t>(transfer.body.size()) != declared) return {};
        return std::move(transfer.body);
    }
    // Without a declared length the body is what arrived, even when the connection was lost.
    return std::move(transfer.body);
}

}  // namespace ovelin::platform
