/*
 * Produces a synthetic download history for the benchmarks: WriteHistory turns `count`
 * HistoryRecords into lines with DownloadHistory::toLine, joins them in memory, and writes the
 * result with a single LinuxFileSystem::writeFile call.
 */
#pragma once

#include <string>

#include "download/download_history.h"
#include "platform/linux/linux_file_system.h"

namespace ovelin::bench {

// A history of `count` downloads with names, addresses and causes of a realistic length, every
// tenth one failed.
inline void WriteHistory(const std::string& path, int count) {
    using download::ChecksumResult;
    using download::HistoryRecord;
    using download::JobOutcome;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Windows 11 专业版 23H2 x64 第" + std::to_string(i) + "版";
        // Outcome and checksum follow the index, so i=0 is failed and Passed, i=3 is finished and
        // Passed, i=10 is failed and NotChecked; the size is 5368709120 + i, and only failed
        // records carry a cause.
        const HistoryRecord record{
            name,
            "https://mirrors.example.org/images/windows/win11_23h2_x64_" + std::to_string(i) + ".iso",
            "/home/user/下载/OSDownload/win11_23h2_x64_" + std::to_string(i) + ".iso",
            5368709120ULL + static_cast<unsigned>(i),
            i % 3 == 0 ? ChecksumResult::Passed : ChecksumResult::NotChecked,
            "2026-12-13T07:05:09Z",
            i % 10 == 0 ? JobOutcome::Failed : JobOutcome::Finished,
            i % 10 == 0 ? name + " 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定" : ""};
        text += download::DownloadHistory::toLine(record);
    }
    // One write for all records, after the loop has built the whole text.
    platform::LinuxFileSystem().writeFile(path, text);
}

}  // namespace ovelin::bench
