#include "download/progress_monitor.h"

#include <charconv>
#include <limits>

#include "catalogue/catalogue_helpers.h"
#include "download/aria2_command.h"
#include "download/time_left.h"

namespace ovelin::download {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// aria2's log lines start "MM/DD HH:MM:SS [".
bool isLogLine(std::string_view line) {
    static constexpr std::string_view shape = "00/00 00:00:00 [";
    if (line.size() < shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !isDigit(line[i]) : line[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// The percentage's leading integer, as a C reader takes it (blanks, a sign, digits; 0 without
// digits), but saturated instead of undefined when it does not fit.
int parsePercent(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
    if (error == std::errc::invalid_argument) {
        return 0;
    }
    constexpr unsigned long long kLimit = std::numeric_limits<int>::max();
    if (error == std::errc::result_out_of_range || magnitude > kLimit) {
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    const int value = static_cast<int>(magnitude);
    return negative ? -value : value;
}

}  // namespace

std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end) {
    const std::size_t from = FindNoCase(text, start);
    if (from == std::string_view::npos) {
        return {};
    }
    const std::size_t valueStart = from + start.size();
    const std::size_t to = FindNoCase(text, end, valueStart);
    if (to == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(valueStart, to - valueStart));
}

int ProgressBarWidth(int percent, int frameWidth) {
    const double width = static_cast<double>(percent) * static_cast<double>(frameWidth) / 100.0;
    // Only an absurd readout gets here; converting a double that int cannot hold is undefined.
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    return width >= kMax   ? std::numeric_limits<int>::max()
           : width <= kMin ? std::numeric_limits<int>::min()
                           : static_cast<int>(width);
}

// aria2 colours the level of its log lines ("[ESC[1;32mNOTICEESC[0m]") even into a pipe, and the
// escape's own "[" would otherwise be taken for the last readout group. Escape sequences are
// removed, and so are whole log lines and empty lines, so that a chunk holding a readout followed by a log
// line is still judged by its readout, and a chunk of log lines alone changes nothing.
std::string ProgressMonitor::readoutText(std::string_view chunk) {
    std::string plain;
    plain.reserve(chunk.size());
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (chunk[i] == '\x1b' && i + 1 < chunk.size() && chunk[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < chunk.size() && !(chunk[j] >= 0x40 && chunk[j] <= 0x7e)) {
                ++j;
            }
            i = j;  // skips the final byte too
            continue;
        }
        plain += chunk[i];
    }
    std::string kept;
    kept.reserve(plain.size());
    std::size_t start = 0;
    while (start < plain.size()) {
        std::size_t end = plain.find('\n', start);
        const std::size_t stop = end == std::string::npos ? plain.size() : end + 1;
        const std::string_view line = std::string_view(plain).substr(start, stop - start);
        if (!isLogLine(line) && line.find_first_not_of(" \r\n") != std::string_view::npos) {
            kept += line;
        }
        start = stop;
    }
    return kept;
}

// aria2's readout, one bracketed group per line:
//   [#2089b0 1.2MiB/4.5MiB(26%) CN:16 DL:1.2MiB ETA:3s]
//   [#2089b0 0B/4.5GiB(0%) CN:1 DL:0B] [FileAlloc:#2089b0 1.0GiB/4.5GiB(22%)]
//   [#2089b0 4.5GiB/4.5GiB(100%) CN:0] [Checksum:#2089b0 1.2GiB/4.5GiB(26%)]
// ETA: and DL: may be missing, "0B/0B" carries no percentage, sizes past 1000 GiB carry thousands
// separators and "(+N)" may follow the last group. Fields are cut at the "iB" of their unit, so
// plain byte counts are not shown. Only the last group of the newest chunk counts.
std::optional<int> ProgressMonitor::onProgressTimer(bool aria2Running, std::string_view newestChunk,
                                                    ProgressLabels& labels) {
    if (!aria2Running) {
        return std::nullopt;
    }
    const std::string text = readoutText(newestChunk);
    const std::size_t lastOpen = text.rfind('[');
    const std::string_view block =
        lastOpen == std::string::npos ? std::string_view(text) : std::string_view(text).substr(lastOpen);
    if (catalogue::IsBlank(block)) {
        return std::nullopt;
    }
    const std::string inner = ExtractBetween(block, "[", "]");
    if (!inner.empty()) {
        // "ETA:3m12s" closes the download group; it is missing while nothing arrives.
        const std::size_t eta = FindNoCase(inner, "ETA:");
        if (eta == std::string::npos) {
            m_timeLeft.reset();
        } else {
            const std::string_view field = std::string_view(inner).substr(eta + 4);
            m_timeLeft = TimeLeft::parse(field.substr(0, field.find(' ')));
        }
    }

    const std::string total = ExtractBetween(inner, "/", "iB");
    const std::string percent = ExtractBetween(inner, "(", "%)");
    std::string speed;
    if (FindNoCase(inner, "FileAlloc:") == std::string::npos) {
        speed = ExtractBetween(inner, "DL:", "iB ");
        if (!speed.empty()) {
            speed += "/S";
        }
    } else {
        speed = "正在请求下载..";
    }
    std::string done = ExtractBetween(inner, " ", "iB/");

    std::string phase;
    const std::string check = ExtractBetween(inner, "Checksum:", "iB");
    if (!catalogue::IsBlank(check)) {
        labels.speedCaption = "下载速度:";
        speed = "完成";
        m_checksumPhase = 1;
        labels.amountCaption = "已经校验:";
        labels.percentCaption = "校验进度:";
        phase = "正在校验:";
    } else {
        m_checksumPhase = 0;
        labels.percentCaption = speed == "正在请求下载.." ? "请求进度:" : "下载进度:";
        labels.speedCaption = "下载速度:";
        labels.amountCaption = "已经下载:";
        phase = "正在下载:";
    }
    labels.phase = phase;
    done = std::string(trimBlanks(done));

    std::optional<int> bar;
    if (!catalogue::IsBlank(percent) && trimBlanks(speed) != "正在请求下载..") {
        bar = parsePercent(percent);
    }
    if (!catalogue::IsBlank(total)) {
        labels.total = total;
    }
    if (!catalogue::IsBlank(done)) {
        labels.done = done;
    }
    if (!catalogue::IsBlank(speed)) {
        labels.speed = speed;
    }
    if (!catalogue::IsBlank(percent)) {
        labels.percent = percent + "%";
    }
    return bar;
}

}  // namespace ovelin::download
