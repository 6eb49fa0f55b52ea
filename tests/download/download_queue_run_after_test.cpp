#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "download/download_queue.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_system_info.h"
#include "platform/fake/fake_volumes.h"
#include "tests/support/recording_launcher.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_runner.h"
#include "tests/support/scripted_verifier.h"
#include "tests/support/temp_dir.h"

// "下载后运行软件": what the queue starts or opens when a job ends, read from the check box at
// that moment, and how that sits with the failure and completion messages. aria2 itself is
// replaced by a scripted runner here (its real runs are covered by the end-to-end tests); the
// download folder lives on a drive D: with a chosen free space, which this machine cannot show.
namespace ovelin::download {
namespace {

using Log = std::vector<std::string>;

using testing::RecordingLauncher;
using testing::RecordingReporter;
using testing::ScriptedRunner;
using testing::ScriptedVerifier;

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
const std::string kFolder = "D:\\OSDownload";

std::string brokenLink(const std::string& name) {
    return "message[warning,top] " + name +
           " 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、D:\\磁盘空间不足\r\n"
           "原因: aria2 报告错误(状态 1)";
}

class RunAfterDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(catalogueCopy)
            << "[A]\r\nSoftUrl=http://127.0.0.1:9/a.exe\r\nFile=a.exe\r\nparameter=/S\r\n"
               "[B]\r\nSoftUrl=http://127.0.0.1:9/b.exe\r\nFile=b.exe\r\nparameter=/B\r\n"
               "[C]\r\nSoftUrl=http://127.0.0.1:9/c.exe\r\nFile=c.exe\r\n"
               "parameter=\"/D=C:\\Program Files\\c\"  -q\r\n"
               "[Win 11]\r\nSoftUrl=http://127.0.0.1:9/win.iso\r\nFile=win.iso\r\n"
               "parameter=/iso\r\n"
               "[系统工具]\r\nSoftUrl=http://127.0.0.1:9/tool.exe\r\nFile=tool.exe\r\n"
               "parameter=\r\n"
               "[Summed]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\nparameter=/S\r\n"
               "SHA256=" +
                   std::string(64, 'A') + "\r\n";
        files.addDrive('D');
        volumes.addDrive('D', platform::DriveType::Fixed, "NTFS", 50 * GiB);
        launcher.executables = {kFolder + "\\a.exe", kFolder + "\\b.exe", kFolder + "\\c.exe",
                                kFolder + "\\tool.exe", kFolder + "\\s.exe"};
        queue = std::make_unique<DownloadQueue>(
            DownloadEnvironment{catalogueCopy, "/unused/KwuAria2c.exe", [] { return kFolder; }, system, files,
                                volumes, launcher, ini, jobs},
            runner, verifier, reporter, monitor);
    }

    testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    Log log;
    platform::FakeSystemInfo system = platform::FakeSystemInfo::windows10_64();
    platform::FakeFileSystem files;
    platform::FakeVolumes volumes;
    RecordingLauncher launcher{log};
    catalogue::IniFile ini;
    JobQueue jobs;
    ScriptedRunner runner{log, files};
    ScriptedVerifier verifier{log};
    RecordingReporter reporter{log};
    ProgressMonitor monitor;
    std::unique_ptr<DownloadQueue> queue;
};

// Three ticked entries, the second fails with plenty of space: the third job starts at once
// without a box, and the request ends with one warning that names the failed entry instead of a
// completion message. Each finished file is started with its own entry's arguments
// when the check box is ticked at the moment that job ends, whatever it was before.
TEST_F(RunAfterDownload, BatchWithFailedSecondJobStartsTheOthersAsTickedWhenEachEnds) {
    const struct {
        const char* name;
        bool tickedAtRequest;
        bool tickedWhenAEnds;
        bool tickedWhenCEnds;
    } cases[] = {
        {"ticked throughout", true, true, true},
        {"unticked before A ends, ticked again before C ends", true, false, true},
        {"ticked before A ends, unticked before C ends", false, true, false},
        {"never ticked", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        reporter.ticked = c.tickedAtRequest;
        queue->StartBatchDownload({"A", "B", "C"});
        reporter.ticked = c.tickedWhenAEnds;
        runner.finish(true);
        reporter.ticked = true;  // a failed job is never started
        runner.finish(false);
        EXPECT_FALSE(reporter.messageOpen());
        EXPECT_TRUE(runner.running()) << "the third job waits for nobody";
        reporter.ticked = c.tickedWhenCEnds;
        runner.finish(true);

        Log expected = {"requestStarted D:\\OSDownload", "aria2 http://127.0.0.1:9/a.exe"};
        if (c.tickedWhenAEnds) {
            expected.push_back("start D:\\OSDownload\\a.exe [/S]");
        }
        expected.push_back("aria2 http://127.0.0.1:9/b.exe");
        expected.push_back("aria2 http://127.0.0.1:9/c.exe");
        if (c.tickedWhenCEnds) {
            expected.push_back("start D:\\OSDownload\\c.exe [/D=C:\\Program Files\\c|-q]");
        }
        expected.push_back("requestStopped");
        expected.push_back("message[warning,top] 下载结束,有 1 个下载失败：B");
        EXPECT_EQ(log, expected);
        ASSERT_TRUE(reporter.messageOpen());
        reporter.closeMessage();
        EXPECT_FALSE(queue->isRunning());
    }
}

// A batch where everything succeeds: programs are started, a disk image is opened with the
// default application, and a file the system refuses to open is passed over without a word;
// "下载完成！" follows the last job either way.
TEST_F(RunAfterDownload, BatchOfSuccessesOpensDiskImagesAndIgnoresWhatCannotBeOpened) {
    for (const bool openSucceeds : {true, false}) {
        SCOPED_TRACE(openSucceeds ? "the image opens" : "the image cannot be opened");
        log.clear();
        launcher.openSucceeds = openSucceeds;
        reporter.ticked = true;
        queue->StartBatchDownload({"Win 11", "A"});
        runner.finish(true);
        runner.finish(true);
        EXPECT_EQ(log, (Log{"requestStarted D:\\OSDownload", "aria2 http://127.0.0.1:9/win.iso",
                            "open D:\\OSDownload\\win.iso", "aria2 http://127.0.0.1:9/a.exe",
                            "start D:\\OSDownload\\a.exe [/S]", "requestStopped",
                            "message[information,top] 下载完成！"}));
        reporter.closeMessage();
        EXPECT_FALSE(queue->isRunning());
    }
}

// Normal mode: after a completed download the file is started (when the box is ticked at
// that moment) and only then "<name> 下载完成！" is shown, on the catalogue page.
TEST_F(RunAfterDownload, SingleSuccessStartsOrOpensTheFileBeforeTheCompletionMessage) {
    const struct {
        const char* entry;
        bool tickedAtRequest;
        bool tickedWhenItEnds;
        bool startSucceeds;
        bool openSucceeds;
        const char* launch;  // the launcher's line, or nullptr
    } cases[] = {
        // An empty parameter gives no arguments at all (not one empty argument).
        {"系统工具", true, true, true, true, "start D:\\OSDownload\\tool.exe []"},
        {"系统工具", false, true, true, true, "start D:\\OSDownload\\tool.exe []"},
        {"系统工具", true, false, true, true, nullptr},
        {"系统工具", true, true, false, true, "start D:\\OSDownload\\tool.exe []"},
        {"Win 11", true, true, true, true, "open D:\\OSDownload\\win.iso"},
        {"Win 11", true, true, true, false, "open D:\\OSDownload\\win.iso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.tickedAtRequest ? " ticked" : " unticked") + " at request, " +
                     (c.tickedWhenItEnds ? "ticked" : "unticked") + " at the end, start " +
                     (c.startSucceeds ? "works" : "fails") + ", open " +
                     (c.openSucceeds ? "works" : "fails"));
        log.clear();
        launcher.startSucceeds = c.startSucceeds;
        launcher.openSucceeds = c.openSucceeds;
        reporter.ticked = c.tickedAtRequest;
        queue->StartSingleDownload(c.entry);
        reporter.ticked = c.tickedWhenItEnds;
        runner.finish(true);

        Log expected = {"requestStarted D:\\OSDownload",
                        std::string("aria2 http://127.0.0.1:9/") +
                            (std::string(c.entry) == "Win 11" ? "win.iso" : "tool.exe"),
                        "requestStopped"};
        if (c.launch) {
            expected.push_back(c.launch);
        }
        expected.push_back(std::string("message[information,top] ") + c.entry + " 下载完成！");
        EXPECT_EQ(log, expected);
        reporter.closeMessage();
        EXPECT_FALSE(reporter.messageOpen());
        EXPECT_FALSE(queue->isRunning());
    }
}

// Normal mode: a failed download is explained, and nothing is started or announced as done,
// although the box is ticked.
TEST_F(RunAfterDownload, SingleFailureStartsNothingAndShowsNoCompletion) {
    reporter.ticked = true;
    queue->StartSingleDownload("系统工具");
    runner.finish(false);
    EXPECT_EQ(log, (Log{"requestStarted D:\\OSDownload", "aria2 http://127.0.0.1:9/tool.exe",
                        brokenLink("系统工具")}));
    reporter.closeMessage();
    EXPECT_EQ(log, (Log{"requestStarted D:\\OSDownload", "aria2 http://127.0.0.1:9/tool.exe",
                        brokenLink("系统工具"), "requestStopped"}));
    EXPECT_FALSE(reporter.messageOpen());
    EXPECT_FALSE(queue->isRunning());
    EXPECT_EQ(runner.starts(), 1);
}

// With a checksum in the catalogue, aria2's success is not enough: the file is started, and
// reported as downloaded, only once its checksum has matched; a mismatch removes nothing here
// (the fake drive has no file) but starts nothing and gives the checksum wording.
TEST_F(RunAfterDownload, AFileWithAChecksumIsStartedOnlyAfterItMatched) {
    using Finishing = DownloadQueue::Finishing;
    for (const bool matches : {true, false}) {
        SCOPED_TRACE(matches ? "matches" : "differs");
        reporter.ticked = true;
        for (const Finishing finishing : {Finishing::Single, Finishing::Batch}) {
            log.clear();
            files.removeFile(kFolder + "\\s.exe");  // the previous round's file
            if (finishing == Finishing::Single) {
                queue->StartSingleDownload("Summed");
            } else {
                queue->StartBatchDownload({"Summed"});
            }
            runner.finish(true);
            // The downloaded file is checked under its temporary name.
            EXPECT_EQ(log, (Log{"requestStarted D:\\OSDownload", "aria2 http://127.0.0.1:9/s.exe",
                                "sha256 D:\\OSDownload\\s.exe.part"}));
            EXPECT_TRUE(queue->isRunning());
            verifier.finish(matches ? std::string(64, 'a') : std::string(64, 'b'));
            Log expected = {"requestStarted D:\\OSDownload", "aria2 http://127.0.0.1:9/s.exe",
                            "sha256 D:\\OSDownload\\s.exe.part"};
            if (!matches) {
                expected.push_back(
                    "message[warning,top] Summed 文件损坏,校验失败,请重试！\r\n原因: "
                    "下载的文件与给出的校验值不一致,文件已损坏");
                EXPECT_EQ(log, expected);
                reporter.closeMessage();
                expected.push_back("requestStopped");
            } else if (finishing == Finishing::Single) {
                expected.insert(expected.end(), {"requestStopped", "start D:\\OSDownload\\s.exe [/S]",
                                                 "message[information,top] Summed 下载完成！"});
                reporter.closeMessage();
            } else {
                expected.insert(expected.end(), {"start D:\\OSDownload\\s.exe [/S]", "requestStopped",
                                                 "message[information,top] 下载完成！"});
                reporter.closeMessage();
            }
            EXPECT_EQ(log, expected);
            EXPECT_FALSE(queue->isRunning());
            // Only a verified file bears the target's name; nothing stays under the temporary one.
            EXPECT_EQ(files.exists(kFolder + "\\s.exe"), matches);
            EXPECT_FALSE(files.exists(kFolder + "\\s.exe.part"));
        }
    }
}

// A file already at the target whose checksum matches is the downloaded file: it is reported as
// such (and started when the box is ticked) without aria2; one that does not match is downloaded
// anew beside it and replaced only once the new one matched.
TEST_F(RunAfterDownload, AFileThatAlreadyMatchesIsNotDownloadedAgain) {
    using Finishing = DownloadQueue::Finishing;
    files.createDirectory(kFolder);
    for (const bool matches : {true, false}) {
        for (const Finishing finishing : {Finishing::Single, Finishing::Batch}) {
            SCOPED_TRACE(std::string(matches ? "matches" : "differs") +
                         (finishing == Finishing::Single ? ", single" : ", batch"));
            log.clear();
            reporter.ticked = true;
            files.writeFile(kFolder + "\\s.exe", "old");
            if (finishing == Finishing::Single) {
                queue->StartSingleDownload("Summed");
            } else {
                queue->StartBatchDownload({"Summed"});
            }
            Log expected = {"requestStarted D:\\OSDownload", "sha256 D:\\OSDownload\\s.exe"};
            EXPECT_EQ(log, expected);
            verifier.finish(matches ? std::string(64, 'a') : std::string(64, 'b'));
            if (!matches) {
                EXPECT_EQ(files.readFile(kFolder + "\\s.exe"), std::string("old"));
                runner.finish(true);
                verifier.finish(std::string(64, 'a'));
                expected.insert(expected.end(),
                                {"aria2 http://127.0.0.1:9/s.exe", "sha256 D:\\OSDownload\\s.exe.part"});
            }
            if (finishing == Finishing::Single) {
                expected.insert(expected.end(), {"requestStopped", "start D:\\OSDownload\\s.exe [/S]",
                                                 std::string("message[information,top] Summed ") +
                                                     (matches ? "已下载,文件校验无误" : "下载完成！")});
            } else {
                expected.insert(expected.end(), {"start D:\\OSDownload\\s.exe [/S]", "requestStopped",
                                                 "message[information,top] 下载完成！"});
            }
            EXPECT_EQ(log, expected);
            reporter.closeMessage();
            EXPECT_FALSE(queue->isRunning());
            EXPECT_EQ(files.readFile(kFolder + "\\s.exe"), std::string(matches ? "old" : "downloaded"));
        }
    }
}

// Before a downloaded file runs: a verified file (and a validly signed program) starts at once;
// a file without a checksum, or a program whose signature is missing or broken, starts only when
// the user agrees, and the question says why (and who signed it, where someone did).
TEST_F(RunAfterDownload, AFileWithDoubtsStartsOnlyWhenTheUserAgrees) {
    using State = SignatureState;
    const std::string noSum = "软件列表没有给出 A 的校验值,无法确认文件完整无误。\r\n";
    const struct {
        const char* label;
        const char* entry;
        ProgramSignature signature;
        bool agree;
        std::string question;  // empty: none asked
        bool started;
    } cases[] = {
        {"verified, no signature system", "Summed", {}, false, "", true},
        {"verified and validly signed", "Summed", {State::Valid, "Ovelin Ltd"}, false, "", true},
        {"verified but unsigned", "Summed", {State::Unsigned, ""}, false,
         "Summed 没有数字签名,无法确认它的发布者。\r\n仍要运行吗？", false},
        {"no checksum, declined", "A", {}, false, noSum + "仍要运行吗？", false},
        {"no checksum, agreed", "A", {}, true, noSum + "仍要运行吗？", true},
        {"no checksum, signed", "A", {State::Valid, "Ovelin Ltd"}, true, noSum + "发布者: Ovelin Ltd\r\n仍要运行吗？",
         true},
        {"broken signature", "A", {State::Invalid, ""}, false,
         "A 的数字签名无效,文件可能已被改动。\r\n" + noSum + "仍要运行吗？", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        reporter.questions.clear();
        const std::string program = kFolder + (c.entry == std::string("A") ? "\\a.exe" : "\\s.exe");
        files.removeFile(program);  // the previous round's file
        launcher.signatures = {{program, c.signature}};
        reporter.agreeToRun = c.agree;
        reporter.ticked = true;
        queue->StartSingleDownload(c.entry);
        runner.finish(true);
        if (c.entry == std::string("Summed")) verifier.finish(std::string(64, 'a'));
        EXPECT_EQ(reporter.questions, c.question.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.question});
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with("start " + program); }),
                  c.started ? 1 : 0);
        ASSERT_TRUE(reporter.messageOpen());
        reporter.closeMessage();
    }
}

}  // namespace
}  // namespace ovelin::download
