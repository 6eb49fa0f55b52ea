#include "download/target_owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "download/download_messages.h"
#include "download/download_queue.h"
#include "download/unfinished_jobs.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_system_info.h"
#include "platform/fake/fake_volumes.h"
#include "tests/support/recording_launcher.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_runner.h"
#include "tests/support/scripted_size_query.h"
#include "tests/support/scripted_verifier.h"
#include "tests/support/temp_dir.h"

// Who owns a target, under the Windows path rules of the fake drive D: (letter case, drives that
// are not there). Here a second owner on the same file system stands for another process; the real
// locks between processes are shown by the command line's and the window's tests on Linux (flock),
// and LockFileEx's answers by tests/platform/win/file_lock_test under Wine, where two instances of
// the program cannot be run against the test server.
namespace ovelin::download {
namespace {

using namespace std::chrono_literals;

const std::string kFolder = "D:\\OSDownload";
const std::string kWork = "D:\\Work";
const std::string kTarget = kFolder + "\\x.iso";

struct Place {
    Place() {
        files.addDrive('D');
        files.createDirectory(kFolder);
        files.createDirectory(kWork);
    }
    platform::FakeFileSystem files;
};

// What the file system holds outside the work folder, where the lock files are.
std::set<std::string> outsideWork(const platform::FakeFileSystem& files) {
    std::set<std::string> entries = files.entries();
    std::erase_if(entries, [](const std::string& entry) { return entry.starts_with("D:\\WORK\\"); });
    return entries;
}

DownloadJob job(const std::string& file, const std::string& folder = {}) {
    return DownloadJob{"http://h/x.iso", file, "E", std::nullopt, 1, folder};
}

// Each row prepares the place, then E (File=x.iso, in D:\OSDownload unless it continues a job of
// another folder) is claimed. Whatever was there before stays as it was.
TEST(TargetOwner, ClaimsAFreeTargetAndRefusesOneItCannotOwn) {
    struct Case {
        const char* name;
        std::function<void(Place&, std::vector<std::unique_ptr<TargetOwner>>&)> before;
        std::string continuedFolder;  // a continued job's own folder
        std::string failure;          // "": claimed
    };
    const auto otherOwner = [](const std::string& file) {
        return [file](Place& place, std::vector<std::unique_ptr<TargetOwner>>& others) {
            others.push_back(std::make_unique<TargetOwner>(kWork, place.files, nullptr));
            ASSERT_TRUE(others.back()->claim(job(file), kFolder, {}).target);
        };
    };
    const std::string lock = TargetOwner::lockPath(kWork, kTarget, '\\');
    const std::vector<Case> cases = {
        {"a free target", [](Place&, auto&) {}, {}, ""},
        {"another owner's target", otherOwner("x.iso"), {}, TargetBusyText("E", kTarget)},
        {"another owner's, in other letter case", otherOwner("X.ISO"), {}, TargetBusyText("E", kTarget)},
        {"another owner's target is this one's temporary name",
         otherOwner("x.iso.part"),
         {},
         TargetBusyText("E", kTarget)},
        {"another owner's temporary name is this target", otherOwner("x"), {}, ""},
        {"another owner's other target", otherOwner("y.iso"), {}, ""},
        {"the lock file is a folder",
         [&](Place& place, auto&) { place.files.createDirectory(lock); },
         {},
         LockUnusableText("E", lock)},
        {"a file the program did not write at the temporary name",
         [](Place& place, auto&) { place.files.writeFile(kTarget + ".part", "a browser's"); },
         {},
         ForeignPartialText("E", kTarget + ".part")},
        {"a control file the program did not write",
         [](Place& place, auto&) { place.files.writeFile(kTarget + ".part.aria2", "someone's"); },
         {},
         ForeignPartialText("E", kTarget + ".part.aria2")},
        {"a folder at the temporary name",
         [](Place& place, auto&) { place.files.createDirectory(kTarget + ".part"); },
         {},
         ForeignPartialText("E", kTarget + ".part")},
        {"the program's own partial",
         [](Place& place, auto&) {
             place.files.writeFile(kTarget + ".part", "part");
             place.files.writeFile(kTarget + ".part.aria2", "control");
             place.files.writeFile(kTarget + ".part.aria2.source", "size=\netag=\nlast-modified=\n");
         },
         {},
         ""},
        {"a continued job whose folder is gone", [](Place&, auto&) {}, "D:\\Removed\\",
         FolderUnavailableText("E", "D:\\Removed")},
        {"a continued job on a drive that is gone", [](Place&, auto&) {}, "Q:\\OSDownload\\",
         FolderUnavailableText("E", "Q:\\OSDownload")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place place;
        std::vector<std::unique_ptr<TargetOwner>> others;
        c.before(place, others);
        const std::set<std::string> before = outsideWork(place.files);
        TargetOwner owner(kWork, place.files, nullptr);

        const TargetCheck check = owner.claim(job("x.iso", c.continuedFolder), kFolder, {});

        EXPECT_EQ(check.failure, c.failure);
        EXPECT_EQ(check.target.has_value(), c.failure.empty());
        EXPECT_EQ(owner.owns(), c.failure.empty());
        if (!c.failure.empty()) {
            // Nothing was made or deleted beside the lock file.
            EXPECT_EQ(outsideWork(place.files), before);
            continue;
        }
        // Held until released: a second owner is refused, then served.
        TargetOwner second(kWork, place.files, nullptr);
        EXPECT_EQ(second.claim(job("x.iso"), kFolder, {}).failure, TargetBusyText("E", kTarget));
        owner.release();
        EXPECT_TRUE(second.claim(job("x.iso"), kFolder, {}).target);
    }
}

// A new job's folder is made; one that cannot be is the same failure as a removed drive.
TEST(TargetOwner, MakesANewJobsFolder) {
    Place place;
    TargetOwner owner(kWork, place.files, nullptr);
    const TargetCheck made = owner.claim(job("iso\\x.iso"), "D:\\New\\Folder", {});
    ASSERT_TRUE(made.target) << made.failure;
    EXPECT_TRUE(place.files.isDirectory("D:\\New\\Folder\\iso"));
    EXPECT_EQ(owner.claim(job("x.iso"), "Q:\\OSDownload", {}).failure,
              FolderUnavailableText("E", "Q:\\OSDownload"));
    EXPECT_FALSE(owner.owns());
}

// The lock file's name is the same for a target, its temporary and control names and their letter
// case (on Windows), and another for another target or folder.
TEST(TargetOwner, OneLockFileForATargetAndItsTemporaryNames) {
    const std::string lock = TargetOwner::lockPath(kWork, kTarget, '\\');
    EXPECT_TRUE(lock.starts_with(kWork + "\\target-")) << lock;
    for (const std::string& same :
         std::vector<std::string>{kTarget + ".part", kTarget + ".part.aria2", kTarget + ".part.aria2.source",
                                  kTarget + ".part.part", std::string("d:\\osdownload\\X.ISO.PART")}) {
        EXPECT_EQ(TargetOwner::lockPath(kWork, same, '\\'), lock) << same;
    }
    for (const std::string& other :
         std::vector<std::string>{kTarget + ".partial", kTarget + ".aria2", kFolder + "\\y.iso",
                                  "D:\\Other\\x.iso", kTarget + "x"}) {
        EXPECT_NE(TargetOwner::lockPath(kWork, other, '\\'), lock) << other;
    }
    // Letter case is a difference where the separator is '/'.
    EXPECT_NE(TargetOwner::lockPath("/w", "/d/x.iso", '/'), TargetOwner::lockPath("/w", "/d/X.iso", '/'));
}

// A job's start forgets the unfinished records of its entry and folder that name another target
// (the entry's File changed since), with the partial each names when the program wrote it and no
// other process downloads it now.
TEST(TargetOwner, DropsTheStaleRecordsOfItsEntryAndFolder) {
    Place place;
    platform::FakeFileSystem& files = place.files;
    UnfinishedJobs unfinished(files, kWork + "\\unfinished.json");
    ASSERT_FALSE(unfinished.open());
    const auto record = [&](const std::string& entry, const std::string& folder, const std::string& name,
                            bool own) -> std::string {
        const std::string target = folder + name;
        const std::string partial = target + ".part";
        files.createDirectory(folder.substr(0, folder.size() - 1));
        files.writeFile(partial, "part of " + name);
        files.writeFile(partial + ".aria2", "control");
        if (own) files.writeFile(partial + ".aria2.source", "size=\netag=\nlast-modified=\n");
        EXPECT_TRUE(unfinished.put(
            {entry, "http://h/" + name, target, partial, "", UnfinishedReason::Paused, folder}));
        return partial;
    };
    const std::string here = kFolder + "\\";
    const std::string old = record("E", here, "old.iso", true);
    const std::string foreign = record("E", here, "foreign.iso", false);
    const std::string busy = record("E", here, "busy.iso", true);
    const std::string current = record("E", here, "x.iso", true);
    const std::string otherFolder = record("E", "D:\\Other\\", "old.iso", true);
    const std::string otherEntry = record("F", here, "f.iso", true);
    TargetOwner busyOwner(kWork, files, nullptr);
    ASSERT_TRUE(busyOwner.claim(job("busy.iso"), kFolder, {}).target);

    TargetOwner owner(kWork, files, &unfinished);
    ASSERT_TRUE(owner.claim(job("x.iso"), kFolder, {}).target);

    std::vector<std::string> left;
    for (const UnfinishedJob& known : unfinished.jobs()) left.push_back(known.partialPath);
    EXPECT_EQ(left, (std::vector<std::string>{busy, current, otherFolder, otherEntry}));
    // The file itself holds the same: another process reads it so.
    UnfinishedJobs reread(files, kWork + "\\unfinished.json");
    ASSERT_FALSE(reread.open());
    EXPECT_EQ(reread.jobs(), unfinished.jobs());
    for (const std::string& gone : {old, old + ".aria2", old + ".aria2.source"}) {
        EXPECT_FALSE(files.exists(gone)) << gone;
    }
    for (const std::string& kept : {foreign, foreign + ".aria2", busy, current, otherFolder, otherEntry}) {
        EXPECT_TRUE(files.exists(kept)) << kept;
    }
}

// The queue holds its current job's target from the job's start until it ends, however it ends;
// a paused job keeps it.
TEST(TargetOwner, TheQueueHoldsTheTargetUntilTheJobEnds) {
    using testing::ScriptedRunner;
    enum class End { Published, Failed, FailedChecksum, Cancelled, Paused, PausedThenCancelled };
    const struct {
        const char* name;
        End end;
        bool heldAfter;
    } cases[] = {
        {"published", End::Published, false},
        {"failed", End::Failed, false},
        {"failed its checksum", End::FailedChecksum, false},
        {"cancelled", End::Cancelled, false},
        {"paused", End::Paused, true},
        {"paused, then cancelled", End::PausedThenCancelled, false},
    };
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[S]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\nSHA256="
                                 << std::string(64, 'A') << "\r\n";
    const std::string target = kFolder + "\\s.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Place place;
        std::vector<std::string> log;
        platform::FakeSystemInfo system = platform::FakeSystemInfo::windows10_64();
        platform::FakeVolumes volumes;
        volumes.addDrive('D', platform::DriveType::Fixed, "NTFS", 1ull << 36);
        ::ovelin::testing::RecordingLauncher launcher{log};
        catalogue::IniFile ini;
        JobQueue jobs;
        ScriptedRunner runner{log, place.files};
        ::ovelin::testing::ScriptedVerifier verifier{log};
        ::ovelin::testing::ScriptedSizeQuery sizeQuery{log};
        ::ovelin::testing::RecordingReporter reporter{log};
        ProgressMonitor monitor;
        DownloadQueue queue(
            DownloadEnvironment{catalogueCopy, "/unused/KwuAria2c.exe", [] { return kFolder; }, system,
                                place.files, volumes, launcher, ini, jobs, kWork},
            runner, verifier, reporter, monitor, &sizeQuery);
        const auto held = [&] {
            return place.files.lockFile(TargetOwner::lockPath(kWork, target, '\\'), 0ms).status() ==
                   platform::FileLock::Status::Busy;
        };
        queue.StartSingleDownload("S");
        EXPECT_TRUE(held()) << "while the size is asked";
        sizeQuery.answer({});
        EXPECT_TRUE(held()) << "while aria2 runs";
        switch (c.end) {
            case End::Published:
                runner.finish(ScriptedRunner::Ending::Completed);
                EXPECT_TRUE(held()) << "while the download is checked";
                verifier.finish(std::string(64, 'a'));
                EXPECT_TRUE(place.files.exists(target));
                break;
            case End::Failed:
                runner.finish(ScriptedRunner::Ending::Failed);
                break;
            case End::FailedChecksum:
                runner.finish(ScriptedRunner::Ending::Completed);
                verifier.finish(std::string(64, 'b'));
                break;
            case End::Cancelled:
                queue.Cancel();
                runner.finish(ScriptedRunner::Ending::Stopped);
                break;
            case End::Paused:
            case End::PausedThenCancelled:
                ASSERT_TRUE(queue.Pause());
                runner.finish(ScriptedRunner::Ending::Stopped);
                ASSERT_TRUE(queue.isPaused());
                if (c.end == End::PausedThenCancelled) queue.Cancel();
                break;
        }
        EXPECT_EQ(held(), c.heldAfter);
    }
}

// A continued job whose folder is gone (a removed drive) fails with that cause and stays among
// the unfinished jobs for a later start; nothing is made in its place.
TEST(TargetOwner, AContinuedJobWhoseFolderIsGoneStaysUnfinished) {
    ::ovelin::testing::TempDir dir;
    const std::string catalogueCopy = dir.file("dir.dll");
    std::ofstream(catalogueCopy) << "[S]\r\nSoftUrl=http://127.0.0.1:9/s.exe\r\nFile=s.exe\r\n";
    Place place;
    std::vector<std::string> log;
    UnfinishedJobs unfinished(place.files, kWork + "\\unfinished.json");
    ASSERT_FALSE(unfinished.open());
    const std::string removed = "E:\\OSDownload\\";
    const UnfinishedJob remembered{"S",
                                   "http://127.0.0.1:9/s.exe",
                                   removed + "s.exe",
                                   removed + "s.exe.part",
                                   "",
                                   UnfinishedReason::Paused,
                                   removed};
    ASSERT_TRUE(unfinished.put(remembered));
    platform::FakeSystemInfo system = platform::FakeSystemInfo::windows10_64();
    platform::FakeVolumes volumes;
    ::ovelin::testing::RecordingLauncher launcher{log};
    catalogue::IniFile ini;
    JobQueue jobs;
    testing::ScriptedRunner runner{log, place.files};
    ::ovelin::testing::ScriptedVerifier verifier{log};
    ::ovelin::testing::ScriptedSizeQuery sizeQuery{log};
    ::ovelin::testing::RecordingReporter reporter{log};
    ProgressMonitor monitor;
    DownloadQueue queue(DownloadEnvironment{catalogueCopy, "/unused/KwuAria2c.exe", [] { return kFolder; },
                                            system, place.files, volumes, launcher, ini, jobs, kWork},
                        runner, verifier, reporter, monitor, &sizeQuery,
                        DownloadMemory{nullptr, &unfinished});
    const std::set<std::string> before = outsideWork(place.files);

    EXPECT_EQ(queue.ResumeUnfinished(), 1u);
    EXPECT_EQ(runner.starts(), 0);
    EXPECT_FALSE(sizeQuery.asking());
    const std::string text = FolderUnavailableText("S", "E:\\OSDownload");
    EXPECT_EQ(text, "S 下载失败,请重试！\r\n原因: 下载目录 E:\\OSDownload 不存在或无法创建");
    EXPECT_NE(std::find(log.begin(), log.end(), "message[warning,top] " + text), log.end()) << log.size();
    reporter.closeMessage();
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(unfinished.jobs(), std::vector<UnfinishedJob>{remembered});
    UnfinishedJobs reread(place.files, kWork + "\\unfinished.json");
    ASSERT_FALSE(reread.open());
    EXPECT_EQ(reread.jobs(), std::vector<UnfinishedJob>{remembered});
    EXPECT_EQ(outsideWork(place.files), before);
}

}  // namespace
}  // namespace ovelin::download
