#include "download/failure_cause.h"

#include <charconv>
#include <cstdio>
#include <iterator>

#include "download/aria2_command.h"

namespace ovelin::download {

namespace {

bool has(std::string_view output, std::string_view needle) {
    return FindNoCase(output, needle) != std::string_view::npos;
}

// The text between `before` and `after` (first occurrence), printable ASCII only; empty otherwise.
std::string between(std::string_view output, std::string_view before, std::string_view after) {
    const std::size_t start = FindNoCase(output, before);
    if (start == std::string_view::npos) return {};
    const std::size_t from = start + before.size();
    const std::size_t end = FindNoCase(output, after, from);
    if (end == std::string_view::npos || end - from > 253) return {};
    std::string text(output.substr(from, end - from));
    for (char c : text) {
        if (c <= ' ' || c > '~') return {};
    }
    return text;
}

// The HTTP status aria2 names when a response was not successful: "... not successful. status=500".
std::optional<int> httpStatus(std::string_view output) {
    constexpr std::string_view key = "status=";
    std::optional<int> status;
    for (std::size_t at = FindNoCase(output, key); at != std::string_view::npos;
         at = FindNoCase(output, key, at + key.size())) {
        int value = 0;
        const char* first = output.data() + at + key.size();
        const char* last = output.data() + output.size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end - first == 3 && value >= 100 && value <= 599) status = value;
    }
    return status;
}

// The last "errorCode=N" aria2 printed: its exit status is the code of its last error.
std::optional<int> lastErrorCode(std::string_view output) {
    constexpr std::string_view key = "errorCode=";
    std::optional<int> code;
    for (std::size_t at = output.find(key); at != std::string_view::npos;
         at = output.find(key, at + key.size())) {
        int value = 0;
        const char* first = output.data() + at + key.size();
        const auto [end, error] = std::from_chars(first, output.data() + output.size(), value);
        if (error == std::errc() && end != first) code = value;
    }
    return code;
}

bool statusIn(const std::optional<int>& status, std::initializer_list<int> values) {
    if (!status) return false;
    for (int value : values) {
        if (*status == value) return true;
    }
    return false;
}

}  // namespace

// aria2's exit statuses (its manual, "EXIT STATUS"): 2 time-out, 3 resource not found, 9 not
// enough disk space, 15-18 a file or folder could not be opened, created or written, 19 name
// resolution failed, 22 an HTTP answer that is not successful, 24 authorisation failed, 32 checksum
// validation failed; 1 is "unknown", where the message it printed tells more (a refused
// connection, a TLS handshake failure).
std::string FailureCause(const Aria2Ending& ending) {
    const std::string_view out = ending.output;
    const std::optional<int> status = ending.exitStatus ? ending.exitStatus : lastErrorCode(out);
    if (!ending.started) {
        return "原因: 下载程序 aria2 无法启动(文件缺失或不能运行),请重新安装本程序";
    }
    if (statusIn(status, {32}) || has(out, "Checksum error detected")) {
        return "原因: 下载的文件与给出的校验值不一致,文件已损坏";
    }
    if (statusIn(status, {9}) || has(out, "No space left on device")) {
        return "原因: 磁盘已满,请清理下载目录所在的磁盘";
    }
    if (statusIn(status, {15, 16, 17, 18}) || has(out, "Failed to write into the file") ||
        has(out, "Failed to open the file")) {
        return "原因: 无法写入下载目录(磁盘写入错误),请检查下载目录是否可写";
    }
    const std::optional<int> http = httpStatus(out);
    // Through a proxy aria2 connects to the proxy alone: a refused connection is the proxy's.
    if (ending.viaProxy && http == 407) {
        return "原因: 代理服务器要求身份验证(HTTP 407),请检查代理的用户名和密码";
    }
    if (ending.viaProxy && has(out, "Connection refused")) {
        return "原因: 代理服务器拒绝连接,请检查代理设置";
    }
    if (statusIn(status, {3}) || statusIn(http, {404, 410})) {
        return "原因: 服务器上没有这个文件(HTTP " + std::to_string(http.value_or(404)) + "),下载地址已失效";
    }
    if (http && *http >= 400) {
        return "原因: 服务器拒绝了下载请求(HTTP " + std::to_string(*http) + ")";
    }
    if (statusIn(status, {19}) || has(out, "Name resolution")) {
        const std::string host = between(out, "Name resolution for ", " failed");
        return "原因: 找不到服务器" + (host.empty() ? std::string() : " " + host) +
               "(域名无法解析),请检查网络连接";
    }
    if (has(out, "SSL/TLS") || has(out, "TLS handshake")) {
        if (has(out, "not signed by known authorities") || has(out, "certificate") || has(out, "issuer")) {
            return "原因: 服务器的安全证书不受信任(TLS),已拒绝连接";
        }
        return "原因: 无法与服务器建立安全连接(TLS)";
    }
    if (has(out, "Connection refused")) {
        return "原因: 服务器拒绝连接,请稍后重试";
    }
    if (statusIn(status, {2}) || has(out, "timed out") || has(out, "Timeout")) {
        return "原因: 连接服务器超时,请检查网络连接或稍后重试";
    }
    if (statusIn(status, {24})) {
        return "原因: 服务器要求登录(HTTP 401)";
    }
    if (ending.crashed) {
        return "原因: 下载程序 aria2 意外终止";
    }
    if (status == 0) {
        return "原因: aria2 没有报告下载完成";
    }
    if (status) {
        return "原因: aria2 报告错误(状态 " + std::to_string(*status) + ")";
    }
    return has(out, "(ERR):") ? "原因: aria2 报告下载出错" : "原因: aria2 没有报告下载结果";
}

std::string SizeText(std::uint64_t bytes) {
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " 字节";
    }
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string VolumeNameInText(std::string_view root, bool isSystemDrive) {
    // A drive root ends with its separator ("D:\"), which reads well before the word that follows.
    if (root.size() >= 2 && root[1] == ':') {
        return std::string(root);
    }
    std::string name(root);
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    return (isSystemDrive ? "系统分区 " : "") + name + " ";
}

}  // namespace ovelin::download
