#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelin::download {

// Texts of the download page's labels that the progress readout drives.
struct ProgressLabels {
    std::string speedCaption;    // "下载速度:"
    std::string speed;           // the speed
    std::string amountCaption;   // "已经下载:" or "已经校验:"
    std::string done;            // the amount done
    std::string total;           // the total size
    std::string percentCaption;  // "下载进度:", "请求进度:" or "校验进度:"
    std::string percent;         // the percentage
    std::string phase;           // "正在下载:" or "正在校验:", before the entry's name

    bool operator==(const ProgressLabels&) const = default;
};

// The text between the first `start` and the first `end` after it; empty when either is missing.
// Markers are matched without regard to case.
std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end);

// Width of the bar fill: percent × frame width / 100 in floating point, truncated; not clamped
// to the frame, only to what an int holds.
int ProgressBarWidth(int percent, int frameWidth);

// Reads aria2's newest output chunk into the download page's labels, twice a second while a job runs.
class ProgressMonitor {
  public:
    // One tick. `labels` is updated in place; the result is the bar percent when the bar moves.
    std::optional<int> onProgressTimer(bool aria2Running, std::string_view newestChunk,
                                       ProgressLabels& labels);

    // 1 when the last readout that reached the phase decision showed a checksum check.
    int checksumPhase() const { return m_checksumPhase; }

    // Seconds left by the ETA of the last whole readout; nothing when it carried none (allocation,
    // checksum check, a speed of zero). A readout cut before its "]" leaves it as it was.
    std::optional<long long> timeLeftSeconds() const { return m_timeLeft; }

    // The chunk as the readout rules see it: colour escapes and aria2's log lines removed.
    static std::string readoutText(std::string_view chunk);

  private:
    int m_checksumPhase = 0;
    std::optional<long long> m_timeLeft;
};

}  // namespace ovelin::download
