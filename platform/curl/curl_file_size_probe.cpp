/*
 * Asks an HTTP or HTTPS server for a file's size, ETag and Last-Modified without downloading the
 * file. servedFile sends a request for one byte through a curl multi handle. The header callback
 * fills an Answer that is reset at each status line, so only the last answer after redirects
 * counts. The body callback ends the transfer as soon as any body arrives. The progress callback
 * and a stop_callback let a stop request end the wait. DecimalSize and ContentRangeTotal parse the
 * two size headers.
 */
#include "platform/curl/curl_file_size_probe.h"

#include <curl/curl.h>

#include <limits>
#include <memory>

#include "platform/ascii_case.h"
#include "platform/curl/curl_proxy.h"

namespace ovelin::platform {

namespace {

// All three callbacks share it through the user-data pointer. The stop token is carried across
// each reset so that cancelling still works after a redirect.
struct Answer {
    std::optional<std::uint64_t> contentLength;
    std::optional<std::uint64_t> rangeTotal;
    // Set when Content-Length appears again with another value, or cannot be read at all; a 200
    // answer then gives no size.
    bool lengthConflict = false;
    std::string etag;
    std::string lastModified;
    std::stop_token stop;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Header names are compared without regard to ASCII letter case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    return true;
}

// Every header line of every answer (redirects included); a status line starts a new answer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& answer = *static_cast<Answer*>(userData);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    // A status line begins a new answer, from a redirect or an interim reply, so the earlier
    // headers are dropped. The token is copied out first because the assignment clears it.
    if (startsWithNoCase(line, "HTTP/")) {
        const std::stop_token stop = answer.stop;
        answer = Answer{};
        answer.stop = stop;
    } else if (startsWithNoCase(line, "Content-Length:")) {
        // Skips the length of "Content-Length:" and trims the rest.
        const std::optional<std::uint64_t> length = DecimalSize(trimmed(line.substr(15)));
        if (answer.contentLength && length != answer.contentLength) answer.lengthConflict = true;
        answer.contentLength = length;
        if (!length) answer.lengthConflict = true;
    } else if (startsWithNoCase(line, "Content-Range:")) {
        answer.rangeTotal = ContentRangeTotal(trimmed(line.substr(14)));
    } else if (startsWithNoCase(line, "ETag:")) {
        answer.etag = trimmed(line.substr(5));
    } else if (startsWithNoCase(line, "Last-Modified:")) {
        answer.lastModified = trimmed(line.substr(14));
    }
    return bytes;
}

// The body is never wanted: the headers have said everything once it starts.
std::size_t onBody(char*, std::size_t, std::size_t, void*) {
    // Returning fewer bytes than curl offers makes it abort with a write error. The status and
    // headers have already arrived by then, so servedFile can still read them.
    return 0;
}

int onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Curl calls this while the transfer runs, and a nonzero return aborts it.
    return static_cast<Answer*>(userData)->stop.stop_requested() ? 1 : 0;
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

std::optional<std::uint64_t> DecimalSize(std::string_view value) {
    value = trimmed(value);
    if (value.empty()) return std::nullopt;
    // Capped at the largest int64 value so that the size fits a signed file offset.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying: number*10+digit stays within kMax exactly when number ≤
        // (kMax-digit)/10.
        if (number > (kMax - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

std::optional<std::uint64_t> ContentRangeTotal(std::string_view value) {
    value = trimmed(value);
    if (!startsWithNoCase(value, "bytes ")) return std::nullopt;
    const std::size_t slash = value.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return DecimalSize(value.substr(slash + 1));
}

CurlFileSizeProbe::CurlFileSizeProbe() {
    // A function-local static, so curl_global_init runs once however many probes are made. Its
    // result is not checked.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

ServedFile CurlFileSizeProbe::servedFile(const std::string& url, std::stop_token stop) {
    if (stop.stop_requested()) return {};
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return {};
    // Asks caches on the way for a fresh answer. If either header cannot be added, no request is
    // made at all.
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (!headers || curl_slist_append(headers.get(), "Pragma: no-cache") == nullptr) return {};

    Answer answer;
    answer.stop = stop;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "HTTPREAD");
    (void)SetCurlProxy(e, m_proxy, url);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A server that honours ranges answers 206 and gives the total size after the slash in
    // Content-Range.
    curl_easy_setopt(e, CURLOPT_RANGE, "0-0");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, kTimeLimitSeconds);
    // Stops curl from using signals for timeouts, as it must when it runs off the main thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A stopped question does not wait for a name lookup that is still running.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &answer);

    // The multi interface lets a stop request wake the wait at once.
    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return {};
    {
        // Only while this scope lives: a stop request calls curl_multi_wakeup, so curl_multi_poll
        // returns before its one-second limit.
        std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
        int running = 1;
        // Any multi error ends the loop; the response code read below then decides the result.
        while (running > 0 && !stop.stop_requested()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
            if (running == 0) break;
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
        }
    }
    // Removed while both handles still exist; the unique_ptrs then free the handles in reverse
    // order of declaration.
    curl_multi_remove_handle(multi.get(), e);
    if (stop.stop_requested()) return {};

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // Content-Length here covers only the one byte asked for; the total comes from Content-Range
    // and may be missing.
    if (status == 206) return {answer.rangeTotal, answer.etag, answer.lastModified};
    // A server that ignores the range answers with the whole file; only its length counts.
    if (status == 200) {
        return {answer.lengthConflict ? std::nullopt : answer.contentLength, answer.etag,
                answer.lastModified};
    }
    // Any other status gives an empty ServedFile, including 0 when no answer came at all.
    return {};
}

}  // namespace ovelin::platform
