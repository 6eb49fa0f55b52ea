// aria2's progress readout on any bytes, as the download page reads it twice a second: the labels
// and the bar width never cause undefined behaviour, and a chunk without a readout changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "download/progress_monitor.h"
#include "download/time_left.h"

using namespace ovelin::download;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view chunk(reinterpret_cast<const char*>(data), size);
    ProgressMonitor monitor;
    ProgressLabels labels;
    const std::optional<int> bar = monitor.onProgressTimer(true, chunk, labels);
    const std::optional<long long> timeLeft = monitor.timeLeftSeconds();
    if (timeLeft && (*timeLeft < 0 || TimeLeft::line(timeLeft).empty())) std::abort();
    if (bar) {
        for (int frame : {0, 1, 560, 4096}) ProgressBarWidth(*bar, frame);
    }
    // A second tick with the same chunk reads the same labels.
    ProgressLabels again = labels;
    if (monitor.onProgressTimer(true, chunk, again) != bar || !(again == labels)) std::abort();
    if (monitor.timeLeftSeconds() != timeLeft) std::abort();
    // The ETA field alone, as any text.
    const std::optional<long long> seconds = TimeLeft::parse(chunk);
    if (seconds && (*seconds < 0 || TimeLeft::text(seconds).empty())) std::abort();
    // Without aria2 nothing is read.
    ProgressLabels untouched;
    if (monitor.onProgressTimer(false, chunk, untouched) || !(untouched == ProgressLabels{})) std::abort();
    ExtractBetween(chunk, "[", "]");
    return 0;
}
