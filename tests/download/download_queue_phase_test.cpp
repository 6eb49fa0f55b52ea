#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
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
#include "tests/support/scripted_size_query.h"
#include "tests/support/scripted_timer.h"
#include "tests/support/scripted_verifier.h"
#include "tests/support/temp_dir.h"

// The queue as a state machine: from each phase of a running request, what every event does (the
// next phase, and what the window, aria2, the checksum check and the size query are told). aria2,
// the check and the size query are scripted; the download folder is on a drive D: with plenty of
// space, which this machine cannot show.
namespace ovelin::download {
namespace {

using Log = std::vector<std::string>;
using testing::ScriptedRunner;

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
const std::string kFolder = "D:\\OSDownload";

using Phase = DownloadQueue::Phase;

// Where each row begins: a batch of S (with a checksum) and B, S current and B waiting; the
// "Last" ones a single request of S alone.
enum class Start {
    Idle,
    Checking,  // a file at S's target is checked against the catalogue's checksum
    Sizing,
    Aria2,
    Pausing,        // Pause() while aria2 downloads S
    Resuming,       // Resume() while aria2 still stops for the pause
    Paused,         // PauseAll(): S paused, and the queue holds B
    Verifying,      // S's download is checked
    MessageOfLast,  // S, a request of its own, failed; its message is open
    RetryingLast,
    CancellingAria2,
    CancellingCheck,
    Waiting,          // S lost its connection; the first wait runs
    Aria2AfterWaits,  // aria2 runs again after the last wait
    SizingKept,       // S's size is asked while a partial of it with validators is kept
};

enum class Event {
    Cancel,
    Pause,
    Resume,
    RetryS,
    DeferC,    // a tile's button for an entry that neither runs nor waits
    DeferB,    // ... for the entry that waits
    StepEnds,  // what the phase waits for happens: the check, size, aria2 or a wait ends, the
               // message closes
    Lost,      // aria2 loses its connection to the server (and fails)
    Killed,    // aria2 is ended by a signal
};

struct Row {
    Start start;
    Event event;
    Phase next;
    Log calls;
    Log waiting;
};

std::string url(const std::string& entry) {
    return "http://127.0.0.1:9/" + std::string(entry == "S" ? "s" : entry == "B" ? "b" : "c") + ".exe";
}

Log cat(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::string kFailure =
    "S 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、D:\\磁盘空间不足\r\n原因: aria2 "
    "报告错误(状态 1)";

// A request begins in the download folder.
Log requestStart() {
    return {"requestStarted " + kFolder};
}
// A job becomes current and asks for its file's size.
Log jobStart(const std::string& entry) {
    return {"jobStarted " + entry, "queueChanged", "progressStarted", "size " + url(entry)};
}
// The paused job continues: its size is asked again.
Log resumeStart() {
    return {"jobResumed", "queueChanged", "size " + url("S")};
}
// The request ends cancelled, with B dropped when it still waits.
Log cancelEnd(bool waitingDropped) {
    const std::string text =
        std::string("已取消下载") + (waitingDropped ? ",另有 1 个等待中的下载已移除" : "");
    return {"progressStopped", "requestStopped", "queueChanged", "requestEnded cancelled " + text,
            "message[information,top] " + text};
}
const Log kPaused = {"jobPaused", "queueChanged"};
// S's way to the server failed: the first of three waits runs.
const Log kFirstWait = {"progressStopped", "wait 5000 ms", "notice 连接中断,5 秒后重试(第 1 次,共 3 次)",
                        "queueChanged"};

std::vector<Row> rows() {
    using enum Start;
    using E = Event;
    const Log none;
    const Log waitB = {"B"};
    const Log waitBC = {"B", "C"};
    return {
        // No request runs: only a retry or a new request starts one.
        {Idle, E::Cancel, Phase::Idle, none, {}},
        {Idle, E::Pause, Phase::Idle, none, {}},
        {Idle, E::Resume, Phase::Idle, none, {}},
        {Idle, E::RetryS, Phase::Sizing, cat({requestStart(), jobStart("S")}), {}},
        {Idle, E::DeferC, Phase::Sizing, cat({requestStart(), jobStart("C")}), {}},

        {Checking, E::Cancel, Phase::Cancelling, {"check stop"}, waitB},
        {Checking, E::Pause, Phase::Checking, none, waitB},
        {Checking, E::Resume, Phase::Checking, none, waitB},
        {Checking, E::RetryS, Phase::Checking, none, waitB},
        {Checking, E::DeferC, Phase::Checking, {"queueChanged", "queued at 3"}, waitBC},
        // The file there is not the published one: it is downloaded anew.
        {Checking, E::StepEnds, Phase::Sizing, {"size " + url("S")}, waitB},

        {Sizing, E::Cancel, Phase::Idle, cat({{"size cancel"}, cancelEnd(true)}), {}},
        {Sizing, E::Pause, Phase::Sizing, none, waitB},
        {Sizing, E::Resume, Phase::Sizing, none, waitB},
        {Sizing, E::RetryS, Phase::Sizing, none, waitB},
        {Sizing, E::DeferC, Phase::Sizing, {"queueChanged", "queued at 3"}, waitBC},
        {Sizing, E::StepEnds, Phase::Aria2, {"aria2 " + url("S")}, waitB},

        {Aria2, E::Cancel, Phase::Cancelling, {"aria2 stop"}, waitB},
        {Aria2, E::Pause, Phase::Pausing, {"aria2 stop", "queueChanged"}, waitB},
        {Aria2, E::Resume, Phase::Aria2, none, waitB},
        {Aria2, E::RetryS, Phase::Aria2, none, waitB},
        {Aria2, E::DeferC, Phase::Aria2, {"queueChanged", "queued at 3"}, waitBC},
        {Aria2, E::DeferB, Phase::Aria2, none, waitB},
        {Aria2, E::StepEnds, Phase::Verifying, {"sha256 " + kFolder + "\\s.exe.part"}, waitB},

        {Pausing, E::Cancel, Phase::Cancelling, {"aria2 stop"}, waitB},
        {Pausing, E::Pause, Phase::Pausing, none, waitB},
        {Pausing, E::Resume, Phase::Resuming, {"queueChanged"}, waitB},
        {Pausing, E::RetryS, Phase::Pausing, none, waitB},
        {Pausing, E::DeferC, Phase::Pausing, {"queueChanged", "queued at 3"}, waitBC},
        // One paused job does not hold the others: S steps out of line and B starts.
        {Pausing, E::StepEnds, Phase::Sizing, cat({{"jobPaused"}, jobStart("B")}), {}},

        {Resuming, E::Cancel, Phase::Cancelling, {"aria2 stop"}, waitB},
        {Resuming, E::Pause, Phase::Resuming, none, waitB},
        {Resuming, E::Resume, Phase::Resuming, {"queueChanged"}, waitB},
        {Resuming, E::RetryS, Phase::Resuming, none, waitB},
        {Resuming, E::DeferC, Phase::Resuming, {"queueChanged", "queued at 3"}, waitBC},
        // Paused for a moment, then continued at once.
        {Resuming, E::StepEnds, Phase::Sizing, cat({kPaused, resumeStart()}), waitB},

        {Paused, E::Cancel, Phase::Idle, cancelEnd(true), {}},
        {Paused, E::Pause, Phase::Paused, none, waitB},
        // Resume continues S and ends the hold.
        {Paused, E::Resume, Phase::Sizing, resumeStart(), waitB},
        {Paused, E::RetryS, Phase::Paused, none, waitB},
        {Paused, E::DeferC, Phase::Paused, {"queueChanged", "queued at 3"}, waitBC},

        {Verifying, E::Cancel, Phase::Cancelling, {"check stop"}, waitB},
        {Verifying, E::Pause, Phase::Verifying, none, waitB},
        {Verifying, E::Resume, Phase::Verifying, none, waitB},
        {Verifying, E::RetryS, Phase::Verifying, none, waitB},
        {Verifying, E::DeferC, Phase::Verifying, {"queueChanged", "queued at 3"}, waitBC},
        // S matched and is published; B starts.
        {Verifying, E::StepEnds, Phase::Sizing, cat({{"progressStopped"}, jobStart("B")}), {}},

        // The last job's failure has ended the request already; a retry takes that back.
        {MessageOfLast, E::RetryS, Phase::Retrying, {"queueChanged"}, {}},
        {MessageOfLast, E::DeferC, Phase::Message, {"queueChanged", "queued at 2"}, {"C"}},
        {MessageOfLast, E::StepEnds, Phase::Idle, {"requestStopped", "queueChanged"}, {}},
        {RetryingLast, E::StepEnds, Phase::Sizing, jobStart("S"), {}},

        {CancellingAria2, E::Cancel, Phase::Cancelling, none, waitB},
        {CancellingAria2, E::Pause, Phase::Cancelling, none, waitB},
        {CancellingAria2, E::Resume, Phase::Cancelling, none, waitB},
        {CancellingAria2, E::RetryS, Phase::Cancelling, none, waitB},
        {CancellingAria2, E::DeferC, Phase::Cancelling, {"queueChanged", "queued at 3"}, waitBC},
        {CancellingAria2, E::StepEnds, Phase::Idle, cancelEnd(true), {}},
        {CancellingCheck, E::StepEnds, Phase::Idle, cancelEnd(true), {}},

        // However aria2 ends once it was asked to stop, the job pauses or the request is cancelled.
        {Pausing, E::Killed, Phase::Sizing, cat({{"jobPaused"}, jobStart("B")}), {}},
        {Pausing, E::Lost, Phase::Sizing, cat({{"jobPaused"}, jobStart("B")}), {}},
        {Resuming, E::Killed, Phase::Sizing, cat({kPaused, resumeStart()}), waitB},
        {CancellingAria2, E::Killed, Phase::Idle, cancelEnd(true), {}},

        // A lost connection is tried again after a wait, three times; then it is a failure.
        {Aria2, E::Lost, Phase::Waiting, kFirstWait, waitB},
        {Waiting, E::Cancel, Phase::Idle, cat({{"wait cancel"}, cancelEnd(true)}), {}},
        {Waiting, E::Pause, Phase::Sizing, cat({{"wait cancel", "jobPaused"}, jobStart("B")}), {}},
        {Waiting, E::Resume, Phase::Waiting, none, waitB},
        {Waiting, E::RetryS, Phase::Waiting, none, waitB},
        {Waiting, E::DeferC, Phase::Waiting, {"queueChanged", "queued at 3"}, waitBC},
        {Waiting, E::StepEnds, Phase::Sizing, {"progressStarted", "queueChanged", "size " + url("S")}, waitB},
        // A failure while B waits holds nothing: it is recorded and B starts, no message.
        {Aria2AfterWaits,
         E::Lost,
         Phase::Sizing,
         cat({{"progressStopped", "failed on the way S"}, jobStart("B")}),
         {}},
        // A size check without an answer while a partial waits: an outage, tried again; aria2 waits.
        {SizingKept, E::StepEnds, Phase::Waiting, kFirstWait, waitB},
    };
}

// The window, which may also cancel the request the moment a job starts (a reporter call, while
// the queue is between two steps).
class Window : public testing::RecordingReporter {
  public:
    using RecordingReporter::RecordingReporter;
    void jobStarted(const std::string& entryName) override {
        RecordingReporter::jobStarted(entryName);
        if (cancelOnJobStart != nullptr) cancelOnJobStart->Cancel();
    }
    DownloadQueue* cancelOnJobStart = nullptr;
};

// One queue with its scripted parts, fresh for each row.
struct Stand {
    explicit Stand(const std::string& catalogueCopy) {
        files.addDrive('D');
        files.createDirectory(kFolder);
        volumes.addDrive('D', platform::DriveType::Fixed, "NTFS", 50 * GiB);
        queue = std::make_unique<DownloadQueue>(DownloadEnvironment{catalogueCopy,
                                                                    "/unused/KwuAria2c.exe",
                                                                    [] { return kFolder; },
                                                                    system,
                                                                    files,
                                                                    volumes,
                                                                    launcher,
                                                                    ini,
                                                                    jobs,
                                                                    {},
                                                                    &timer},
                                                runner, verifier, reporter, monitor, &sizeQuery);
    }

    // Brings the queue to `start`, then forgets what that took.
    void reach(Start start) {
        using enum Start;
        switch (start) {
            case Idle:
                break;
            case Checking:
                files.writeFile(kFolder + "\\s.exe", "old");
                queue->StartBatchDownload({"S", "B"});
                break;
            case Sizing:
                queue->StartBatchDownload({"S", "B"});
                break;
            case Aria2:
                reach(Sizing);
                sizeQuery.answer({});
                break;
            case Pausing:
                reach(Aria2);
                queue->Pause();
                break;
            case Resuming:
                reach(Pausing);
                queue->Resume();
                break;
            case Paused:
                reach(Aria2);
                queue->PauseAll();
                runner.finish(ScriptedRunner::Ending::Stopped);
                break;
            case Verifying:
                reach(Aria2);
                runner.finish(ScriptedRunner::Ending::Completed);
                break;
            case MessageOfLast:
                queue->StartSingleDownload("S");
                sizeQuery.answer({});
                runner.finish(ScriptedRunner::Ending::Failed);
                break;
            case RetryingLast:
                reach(MessageOfLast);
                queue->Retry("S");
                break;
            case CancellingAria2:
                reach(Aria2);
                queue->Cancel();
                break;
            case CancellingCheck:
                reach(Verifying);
                queue->Cancel();
                break;
            case Waiting:
                reach(Aria2);
                runner.finish(ScriptedRunner::Ending::Lost);
                break;
            case Aria2AfterWaits:
                reach(Waiting);
                for (int wait = 1; wait <= 3; ++wait) {
                    timer.elapse();
                    sizeQuery.answer({});
                    if (wait < 3) runner.finish(ScriptedRunner::Ending::Lost);
                }
                break;
            case SizingKept:
                keepPartial("s");
                reach(Sizing);
                break;
        }
        log.clear();
    }

    void happen(Start start, Event event) {
        using enum Event;
        switch (event) {
            case Cancel:
                queue->Cancel();
                break;
            case Pause:
                queue->Pause();
                break;
            case Resume:
                queue->Resume();
                break;
            case RetryS:
                queue->Retry("S");
                break;
            case DeferC:
                queue->StartSingleDownload("C");
                break;
            case DeferB:
                queue->StartSingleDownload("B");
                break;
            case StepEnds:
                stepEnds(start);
                break;
            case Lost:
                runner.finish(ScriptedRunner::Ending::Lost);
                break;
            case Killed:
                runner.finish(ScriptedRunner::Ending::Killed);
                break;
        }
    }

    // What an earlier attempt at `name`.exe left: aria2's partial, larger than aria2 continues, with
    // its control file and the record of a server that gave its size and an ETag.
    void keepPartial(const std::string& name, const std::string& etag = "\"e1\"") {
        const std::string partial = kFolder + "\\" + name + ".exe.part";
        files.writeFile(partial, std::string(kKeptSize, 'k'));
        files.writeFile(partial + ".aria2", "control");
        files.writeFile(partial + ".aria2.source",
                        "size=" + std::to_string(kKeptSize) + "\netag=" + etag + "\nlast-modified=\n");
    }
    static constexpr std::size_t kKeptSize = 4200 * 1024;

    void stepEnds(Start start) {
        using enum Start;
        switch (start) {
            case Checking:
                verifier.finish(std::string(64, 'b'));  // not the catalogue's
                break;
            case Sizing:
            case SizingKept:
                sizeQuery.answer({});
                break;
            case Waiting:
                timer.elapse();
                break;
            case Aria2:
                runner.finish(ScriptedRunner::Ending::Completed);
                break;
            case Pausing:
            case Resuming:
            case CancellingAria2:
                runner.finish(ScriptedRunner::Ending::Stopped);
                break;
            case Verifying:
                verifier.finish(std::string(64, 'a'));  // the catalogue's
                break;
            case CancellingCheck:
                verifier.finishStopped();
                break;
            case MessageOfLast:
            case RetryingLast:
                reporter.closeMessage();
                break;
            case Idle:
            case Paused:
            case Aria2AfterWaits:
                ADD_FAILURE() << "nothing to wait for";
                break;
        }
    }

    Log log;
    platform::FakeSystemInfo system = platform::FakeSystemInfo::windows10_64();
    platform::FakeFileSystem files;
    platform::FakeVolumes volumes;
    testing::RecordingLauncher launcher{log};
    catalogue::IniFile ini;
    JobQueue jobs;
    ScriptedRunner runner{log, files};
    testing::ScriptedVerifier verifier{log};
    testing::ScriptedSizeQuery sizeQuery{log};
    testing::ScriptedTimer timer{log};
    Window reporter{log, testing::RecordingReporter::Detail::EveryCall};
    ProgressMonitor monitor;
    std::unique_ptr<DownloadQueue> queue;
};

const char* name(Start start) {
    constexpr const char* names[] = {"Idle",          "Checking",        "Sizing",          "Aria2",
                                     "Pausing",       "Resuming",        "Paused",          "Verifying",
                                     "MessageOfLast", "RetryingLast",    "CancellingAria2", "CancellingCheck",
                                     "Waiting",       "Aria2AfterWaits", "SizingKept"};
    return names[static_cast<int>(start)];
}
const char* name(Event event) {
    constexpr const char* names[] = {"Cancel",  "Pause",     "Resume", "Retry(S)", "defer C",
                                     "defer B", "step ends", "lost",   "killed"};
    return names[static_cast<int>(event)];
}

std::string shown(const Log& log) {
    std::string text;
    for (const std::string& line : log) text += "\n  \"" + line + "\"";
    return text;
}

TEST(QueuePhases, EveryEventInEveryPhase) {
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[S]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\nSHA256="
                                 << std::string(64, 'A')
                                 << "\r\n[B]\r\nSoftUrl=http://127.0.0.1:9/b.exe\r\nFile=b.exe\r\n"
                                    "[C]\r\nSoftUrl=http://127.0.0.1:9/c.exe\r\nFile=c.exe\r\n";
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::string(name(row.start)) + ", " + name(row.event));
        Stand stand(catalogueCopy);
        stand.reach(row.start);
        stand.happen(row.start, row.event);
        EXPECT_EQ(stand.queue->phase(), row.next);
        EXPECT_EQ(stand.log, row.calls) << "told:" << shown(stand.log);
        EXPECT_EQ(stand.queue->waitingEntries(), row.waiting);
        // What the window reads of the phase.
        const bool running = row.next != Phase::Idle;
        const bool paused = row.next == Phase::Pausing || row.next == Phase::Paused;
        EXPECT_EQ(stand.queue->isRunning(), running);
        EXPECT_EQ(stand.queue->isPaused(), paused);
        EXPECT_EQ(stand.queue->canPause(), row.next == Phase::Aria2 || row.next == Phase::Waiting);
        // What the scripted parts are busy with.
        const bool checking = row.next == Phase::Checking || row.next == Phase::Verifying;
        const bool aria2 =
            row.next == Phase::Aria2 || row.next == Phase::Pausing || row.next == Phase::Resuming;
        if (row.next != Phase::Cancelling) {
            EXPECT_EQ(stand.verifier.isRunning(), checking);
            EXPECT_EQ(stand.runner.running(), aria2);
            EXPECT_EQ(stand.sizeQuery.asking(), row.next == Phase::Sizing);
            EXPECT_EQ(stand.timer.waiting(), row.next == Phase::Waiting);
        }
        // A failure message stays open while it is cancelled; a closing message follows the end.
        const bool failureOpen = row.next == Phase::Message || row.next == Phase::Retrying;
        const bool closingShown = !stand.log.empty() && stand.log.back().starts_with("message[");
        EXPECT_EQ(stand.reporter.messageOpen(), failureOpen || closingShown);
    }
}

// A Cancel() that comes while the queue is between two steps ends the request before the next
// step begins: the server is not asked, aria2 never starts, and the message says what was dropped.
TEST(QueuePhases, CancelBetweenTwoStepsEndsBeforeTheNextStep) {
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[A]\r\nSoftUrl=http://127.0.0.1:9/a.exe\r\nFile=a.exe\r\n"
                                    "[B]\r\nSoftUrl=http://127.0.0.1:9/b.exe\r\nFile=b.exe\r\n";
    Stand stand(catalogueCopy);
    stand.reporter.cancelOnJobStart = stand.queue.get();
    stand.queue->StartBatchDownload({"A", "B"});
    EXPECT_EQ(stand.log,
              cat({requestStart(), {"jobStarted A", "queueChanged", "progressStarted"}, cancelEnd(true)}))
        << "told:" << shown(stand.log);
    EXPECT_EQ(stand.queue->phase(), Phase::Idle);
    EXPECT_EQ(stand.runner.starts(), 0);
    EXPECT_FALSE(stand.sizeQuery.asking());
}

// A kept partial of a server that names no release of its file (the same size, no ETag or
// Last-Modified then or now): with the catalogue's checksum aria2 continues it, and a finished file
// that does not match begins once more from the first byte, saying so, before a second mismatch
// fails; without a checksum the page says why the partial goes before aria2 starts afresh.
TEST(QueuePhases, AKeptPartialWithoutValidatorsIsContinuedOnlyOnTheChecksumsWord) {
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[S]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\nSHA256="
                                 << std::string(64, 'A')
                                 << "\r\n[B]\r\nSoftUrl=http://127.0.0.1:9/b.exe\r\nFile=b.exe\r\n";
    const platform::ServedFile noValidators{Stand::kKeptSize, "", ""};
    for (const char* entry : {"S", "B"}) {
        SCOPED_TRACE(entry);
        const bool checksum = std::string(entry) == "S";
        Stand stand(catalogueCopy);
        const std::string name = checksum ? "s" : "b";
        const std::string partial = kFolder + "\\" + name + ".exe.part";
        stand.keepPartial(name, "");
        stand.queue->StartSingleDownload(entry);
        stand.log.clear();
        stand.sizeQuery.answer(noValidators);
        if (!checksum) {
            EXPECT_EQ(stand.log, (Log{"notice 服务器无法确认是同一文件,将重新下载", "aria2 " + url(entry)}));
            EXPECT_FALSE(stand.files.exists(partial));
            continue;
        }
        EXPECT_EQ(stand.log, Log{"aria2 " + url(entry)});
        EXPECT_EQ(stand.files.fileSize(partial), Stand::kKeptSize) << "the partial was not kept for aria2";
        for (const bool first : {true, false}) {
            stand.log.clear();
            stand.runner.finish(ScriptedRunner::Ending::Completed);
            stand.verifier.finish(std::string(64, 'b'));  // not the catalogue's
            if (first) {
                EXPECT_EQ(stand.log,
                          (Log{"sha256 " + partial, "notice 继续下载的文件与校验值不一致,将从头重新下载",
                               "aria2 " + url(entry)}));
                EXPECT_FALSE(stand.files.exists(partial));
            } else {
                ASSERT_FALSE(stand.log.empty());
                EXPECT_TRUE(stand.log.back().starts_with("message[warning,top] S 文件损坏,校验失败,请重试！"))
                    << shown(stand.log);
                EXPECT_EQ(stand.queue->phase(), Phase::Message);
            }
        }
    }
}

// The user's hand on the queue, step by step: a paused job steps aside and comes back right after
// the running one, a waiting job moves forward, the current job is cancelled alone, a failure
// lets the queue go on, and the request ends telling the failures together.
TEST(QueuePhases, PausedWaitingCancelledAndFailedJobsFollowTheUsersOrder) {
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[S]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\nSHA256="
                                 << std::string(64, 'A')
                                 << "\r\n[B]\r\nSoftUrl=http://127.0.0.1:9/b.exe\r\nFile=b.exe\r\n"
                                    "[C]\r\nSoftUrl=http://127.0.0.1:9/c.exe\r\nFile=c.exe\r\n";
    Stand stand(catalogueCopy);
    DownloadQueue& queue = *stand.queue;
    const auto told = [&](const std::string& line) {
        return std::find(stand.log.begin(), stand.log.end(), line) != stand.log.end();
    };
    using State = DownloadQueue::JobState;
    queue.StartBatchDownload({"S", "B", "C"});
    stand.sizeQuery.answer({});
    ASSERT_EQ(queue.phase(), Phase::Aria2);

    // S pauses: it steps aside and B starts.
    ASSERT_TRUE(queue.Pause());
    stand.runner.finish(ScriptedRunner::Ending::Stopped);
    EXPECT_EQ(queue.currentEntry(), "B");
    EXPECT_EQ(queue.phase(), Phase::Sizing);
    EXPECT_EQ(queue.pausedEntries(), Log{"S"});
    EXPECT_EQ(queue.waitingEntries(), Log{"C"});
    EXPECT_EQ(queue.jobState("S"), State::Paused);
    EXPECT_EQ(queue.activeCount(), 3u);

    // Continued while B runs, S comes right after B; C moves before it again.
    EXPECT_TRUE(queue.resumeParked("S"));
    EXPECT_FALSE(queue.resumeParked("S"));
    EXPECT_EQ(queue.waitingEntries(), (Log{"S", "C"}));
    EXPECT_TRUE(queue.pausedEntries().empty());
    EXPECT_TRUE(queue.moveWaiting("C", -1));
    EXPECT_FALSE(queue.moveWaiting("C", -1));
    EXPECT_FALSE(queue.moveWaiting("B", 1)) << "the running job is not a waiting one";
    EXPECT_EQ(queue.waitingEntries(), (Log{"C", "S"}));

    // B alone is cancelled: C starts.
    stand.log.clear();
    queue.CancelCurrent();
    EXPECT_TRUE(told("jobStarted C"));
    EXPECT_FALSE(told("requestStopped"));
    EXPECT_EQ(queue.currentEntry(), "C");
    EXPECT_EQ(queue.waitingEntries(), Log{"S"});

    // C fails while S waits: no message, S starts.
    stand.sizeQuery.answer({});
    stand.log.clear();
    stand.runner.finish(ScriptedRunner::Ending::Failed);
    EXPECT_TRUE(told("failed on the way C"));
    EXPECT_FALSE(stand.reporter.messageOpen());
    EXPECT_EQ(queue.currentEntry(), "S");
    EXPECT_EQ(queue.jobState("C"), State::Failed);

    // S finishes: the request ends and tells C's failure.
    stand.sizeQuery.answer({});
    stand.runner.finish(ScriptedRunner::Ending::Completed);
    stand.log.clear();
    stand.verifier.finish(std::string(64, 'a'));
    EXPECT_EQ(queue.phase(), Phase::Idle);
    EXPECT_TRUE(told("requestEnded failed 下载结束,有 1 个下载失败：C")) << shown(stand.log);
    EXPECT_TRUE(told("message[warning,top] 下载结束,有 1 个下载失败：C")) << shown(stand.log);
}

// "全部暂停" holds the queue: a request added meanwhile waits too; "全部继续" continues the paused
// job and the others follow.
TEST(QueuePhases, PauseAllHoldsEveryJobUntilContinueAll) {
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[S]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\n"
                                    "[B]\r\nSoftUrl=http://127.0.0.1:9/b.exe\r\nFile=b.exe\r\n";
    Stand stand(catalogueCopy);
    DownloadQueue& queue = *stand.queue;
    queue.StartSingleDownload("S");
    stand.sizeQuery.answer({});
    queue.PauseAll();
    stand.runner.finish(ScriptedRunner::Ending::Stopped);
    queue.StartSingleDownload("B");
    EXPECT_EQ(queue.phase(), Phase::Paused);
    EXPECT_TRUE(queue.isHeld());
    EXPECT_TRUE(queue.onlyPaused());
    EXPECT_EQ(queue.waitingEntries(), Log{"B"});
    stand.log.clear();
    queue.ResumeAll();
    EXPECT_FALSE(queue.isHeld());
    EXPECT_EQ(stand.log, resumeStart()) << shown(stand.log);
    stand.sizeQuery.answer({});
    stand.log.clear();
    stand.runner.finish(ScriptedRunner::Ending::Completed);
    EXPECT_EQ(queue.currentEntry(), "B") << shown(stand.log);
    EXPECT_EQ(queue.phase(), Phase::Sizing);
}

}  // namespace
}  // namespace ovelin::download
