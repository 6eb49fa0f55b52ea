#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelin::download {

// The time left of a download, read from aria2's readout and worded for the download page.
class TimeLeft {
  public:
    // aria2's ETA field ("45s", "3m12s", "1h2m3s", "2h"): hours, minutes and seconds in that
    // order, each optional but at least one. Seconds; nothing for any other text.
    static std::optional<long long> parse(std::string_view field);

    // "3分12秒", "1小时2分3秒", "45秒" (parts that are zero left out, "0秒" for none); empty when
    // unknown.
    static std::string text(std::optional<long long> seconds);

    // "剩余时间: 3分12秒"; empty when unknown.
    static std::string line(std::optional<long long> seconds);
};

}  // namespace ovelin::download
