/*
 * Checks the wording DownloadQueue::failureText picks for a failed job. The choice rests on the
 * free space on the download folder's drive, the caller's checksum flag, and what the shared
 * ProgressMonitor last read from aria2's progress readout. The queue is built only from fakes and
 * recording helpers that share one log, so the test also shows that choosing a wording launches,
 * runs and reports nothing.
 */
#include "download/download_queue.h"

#include <gtest/gtest.h>

#include "download/aria2_command.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_system_info.h"
#include "platform/fake/fake_volumes.h"
#include "tests/support/recording_launcher.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_runner.h"
#include "tests/support/scripted_verifier.h"

namespace ovelin::download {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// The failure wording depends on drive facts this machine cannot show (a drive D: with a given
// free space); nothing is run here.
TEST(FailureText, SpaceThenChecksumThenBrokenLink) {
    platform::FakeSystemInfo system = platform::FakeSystemInfo::windows10_64();
    platform::FakeFileSystem files;
    platform::FakeVolumes volumes;
    // Drive D: holds the download folder and starts with 100 MiB free, which the queue still
    // treats as too little.
    volumes.addDrive('D', platform::DriveType::Fixed, "NTFS", 100 * MiB);
    std::vector<std::string> log;
    testing::RecordingLauncher launcher{log};
    catalogue::IniFile ini;
    JobQueue jobs;
    testing::ScriptedRunner runner{log, files};
    testing::ScriptedVerifier verifier{log};
    testing::RecordingReporter reporter{log, testing::RecordingReporter::Detail::EveryCall};
    ProgressMonitor monitor;
    DownloadQueue queue(
        {"C:\\Windows\\Temp\\dir.dll", "C:\\Windows\\Temp\\KwuAria2c.exe",
         [] { return std::string("D:\\OSDownload"); }, system, files, volumes, launcher, ini, jobs},
        runner, verifier, reporter, monitor);
    const DownloadJob job{"http://h/x", "x.iso", "Win 10", std::nullopt, 1};
    const std::string space = "D:\\空间不足,下载失败,请清理出大于10GB的空间后重试！";
    const std::string broken =
        "Win 10 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、D:\\磁盘空间不足";
    const std::string checksum = "Win 10 文件损坏,校验失败,请重试！";

    // While space is short, the space wording wins whatever the second argument says.
    EXPECT_EQ(queue.failureText(job, false), space);  // exactly 100 MiB
    EXPECT_EQ(queue.failureText(job, true), space);
    // From 101 MiB on, the second argument picks between the broken-link wording and the checksum
    // wording.
    volumes.setFreeBytes('D', 101 * MiB);
    EXPECT_EQ(queue.failureText(job, false), broken);
    EXPECT_EQ(queue.failureText(job, true), checksum);
    // A readout of a checksum check words every later failure so, until a readout says otherwise.
    ProgressLabels labels;
    // The monitor is shared with the queue, so a readout that holds a Checksum part changes the
    // queue's wording without any call on the queue.
    monitor.onProgressTimer(true, "[#a 4.5GiB/4.5GiB(100%) CN:0] [Checksum:#a 1.2GiB/4.5GiB(26%)]", labels);
    EXPECT_EQ(queue.failureText(job, false), checksum);
    monitor.onProgressTimer(true, "[#a 1.0MiB/4.5MiB(22%) CN:1 DL:1.0MiB ETA:3s]", labels);
    EXPECT_EQ(queue.failureText(job, false), broken);
    // No launcher, runner, verifier or reporter call reached the shared log.
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace ovelin::download
