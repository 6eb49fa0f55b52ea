#include "download/job_target.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_volumes.h"

// A job's target, checked before anything is written, under the Windows path rules of the fake
// drive D: (a folder's own case rules and path limits this machine cannot show).
namespace ovelin::download {
namespace {

const std::string kFolder = "D:\\OSDownload";

struct TargetCase {
    const char* name;
    std::string file;  // the entry's "File"
    std::string url;
    std::vector<TakenTarget> taken;
    bool folderAtTarget = false;  // a folder stands where D:\OSDownload\x.iso would go
    // Expected: the published file ("" when none is settled), aria2's -o, and the failure.
    std::string path;
    std::string outputName;
    std::string failure;
};

TEST(JobTarget, SettlesTheFileOrSaysWhyNot) {
    const std::string http = "http://127.0.0.1:9/dl/x.iso";
    const std::string inFolder = kFolder + "\\x.iso";
    const std::vector<TargetCase> cases = {
        {"a plain name", "x.iso", http, {}, false, inFolder, "x.iso.part", ""},
        {"a sub-folder of the download folder",
         "iso\\x.iso",
         http,
         {},
         false,
         kFolder + "\\iso\\x.iso",
         "x.iso.part",
         ""},
        {"no File: the address's last segment",
         "",
         "http://h/a/%E7%B3%BB%E7%BB%9F.iso?v=2#top",
         {},
         false,
         kFolder + "\\系统.iso",
         "系统.iso.part",
         ""},
        {"no File and no name in the address",
         "",
         "http://h/a/",
         {},
         false,
         "",
         "",
         "E 下载失败,无法从下载地址得出文件名！\r\n原因: 下载地址的最后一段不是可用的文件名"},
        {"a File that leaves the folder",
         "..\\x.iso",
         http,
         {},
         false,
         "",
         "",
         "E 下载失败,保存的文件名无效！"},
        {"a File of quotes only", "\"\"", http, {}, false, "", "", "E 下载失败,保存的文件名无效！"},
        // aria2 writes "<name>.part", "<name>.part.aria2" and "<name>.part.aria2.source": the
        // longest must fit the platform's 255 bytes.
        {"the longest name that fits",
         std::string(237, 'n'),
         http,
         {},
         false,
         kFolder + "\\" + std::string(237, 'n'),
         std::string(237, 'n') + ".part",
         ""},
        {"a name one byte longer",
         std::string(238, 'n'),
         http,
         {},
         false,
         "",
         "",
         "E 下载失败,保存的文件名无效！"},
        {"an earlier job's target",
         "x.iso",
         http,
         {{inFolder, "Win 11"}},
         false,
         "",
         "",
         "E 下载失败,与 Win 11 保存为同一个文件 D:\\OSDownload\\x.iso,未下载,以免覆盖已下载的文件！"},
        {"an earlier job's target in other letter case",
         "X.ISO",
         http,
         {{inFolder, "Win 11"}},
         false,
         "",
         "",
         "E 下载失败,与 Win 11 保存为同一个文件 D:\\OSDownload\\X.ISO,未下载,以免覆盖已下载的文件！"},
        // A target that is another job's temporary or control name, or the reverse: the two would
        // write, publish or delete each other's files.
        {"an earlier job's temporary name",
         "x.iso.part",
         http,
         {{inFolder, "Win 11"}},
         false,
         "",
         "",
         "E 下载失败,与 Win 11 保存为同一个文件 D:\\OSDownload\\x.iso.part,未下载,以免覆盖已下载的文件！"},
        {"an earlier job's control name in other letter case",
         "X.iso.PART.aria2",
         http,
         {{inFolder, "Win 11"}},
         false,
         "",
         "",
         "E 下载失败,与 Win 11 保存为同一个文件 "
         "D:\\OSDownload\\X.iso.PART.aria2,未下载,以免覆盖已下载的文件！"},
        {"a temporary name that is an earlier job's target",
         "x.iso",
         http,
         {{inFolder + ".part", "Win 11"}},
         false,
         "",
         "",
         "E 下载失败,与 Win 11 保存为同一个文件 D:\\OSDownload\\x.iso.part,未下载,以免覆盖已下载的文件！"},
        {"a target that is the record beside an earlier job's partial",
         "x.iso.part.part.aria2.source",
         http,
         {{inFolder + ".part", "Win 11"}},
         false,
         "",
         "",
         "E 下载失败,与 Win 11 保存为同一个文件 "
         "D:\\OSDownload\\x.iso.part.part.aria2.source,未下载,以免覆盖已下载的文件！"},
        {"names that only begin alike",
         "x.iso.partial",
         http,
         {{inFolder, "Win 11"}},
         false,
         kFolder + "\\x.iso.partial",
         "x.iso.partial.part",
         ""},
        {"another earlier target",
         "x.iso",
         http,
         {{kFolder + "\\y.iso", "Win 11"}},
         false,
         inFolder,
         "x.iso.part",
         ""},
        // The target is settled, but the download cannot begin: the cause goes below the
        // download's failure message.
        {"an address aria2 could read as an option",
         "x.iso",
         "--all-proxy=http://x",
         {},
         false,
         inFolder,
         "x.iso.part",
         "原因: 下载地址不是 http、https、ftp 或 sftp 地址"},
        {"a local file's address",
         "x.iso",
         "file:///etc/passwd",
         {},
         false,
         inFolder,
         "x.iso.part",
         "原因: 下载地址不是 http、https、ftp 或 sftp 地址"},
        {"a folder at the target",
         "x.iso",
         http,
         {},
         true,
         inFolder,
         "x.iso.part",
         "原因: 保存位置上已有同名的文件夹 D:\\OSDownload\\x.iso"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeFileSystem files;
        files.addDrive('D');
        files.createDirectory(kFolder);
        if (c.folderAtTarget) files.createDirectory(inFolder);
        const std::set<std::string> before = files.entries();
        const DownloadJob job{c.url, c.file, "E", std::nullopt, 1};

        const TargetCheck check = CheckJobTarget(job, kFolder, files, c.taken);

        EXPECT_EQ(check.failure, c.failure);
        EXPECT_EQ(files.entries(), before) << "the checks write nothing";
        if (c.path.empty()) {
            EXPECT_FALSE(check.target);
            continue;
        }
        ASSERT_TRUE(check.target);
        EXPECT_EQ(check.target->folder, kFolder);
        EXPECT_EQ(check.target->path, c.path);
        // aria2 writes the temporary name beside the target, in the target's own folder.
        EXPECT_EQ(check.target->partial, c.path + ".part");
        EXPECT_EQ(check.target->output.name, c.outputName);
        EXPECT_EQ(check.target->output.path(), check.target->partial);
    }
}

constexpr std::uint64_t MiB = 1024 * 1024;

// What a kept partial already holds is not needed again: only the rest must fit.
TEST(JobTarget, SpaceShortageCountsWhatAKeptPartialHolds) {
    const struct {
        const char* name;
        std::optional<std::uint64_t> size;
        std::optional<std::uint64_t> freeBytes;
        std::uint64_t partialBytes;  // written beside the target, when not 0
        bool controlFile;            // aria2's control file beside it: the partial is kept
        std::optional<std::string> cause;
    } cases[] = {
        {"fits", 10 * MiB, 20 * MiB, 0, false, std::nullopt},
        {"exactly fits", 20 * MiB, 20 * MiB, 0, false, std::nullopt},
        {"too large", 21 * MiB, 20 * MiB, 0, false,
         "原因: 文件大小 21.0 MiB,下载目录所在磁盘只剩 20.0 MiB 可用"},
        {"the rest of a kept partial fits", 21 * MiB, 20 * MiB, 2 * MiB, true, std::nullopt},
        {"a partial without its control file is not kept", 21 * MiB, 20 * MiB, 2 * MiB, false,
         "原因: 文件大小 21.0 MiB,下载目录所在磁盘只剩 20.0 MiB 可用"},
        {"size unknown: aria2 finds out", std::nullopt, 20 * MiB, 0, false, std::nullopt},
        {"free space unknown", 21 * MiB, std::nullopt, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeFileSystem files;
        files.addDrive('D');
        files.createDirectory(kFolder);
        platform::FakeVolumes volumes;
        volumes.addDrive('D', platform::DriveType::Fixed, "NTFS", c.freeBytes);
        const TargetCheck check =
            CheckJobTarget({"http://h/x.iso", "x.iso", "E", std::nullopt, 1}, kFolder, files, {});
        ASSERT_TRUE(check.target);
        if (c.partialBytes > 0) files.writeFile(check.target->partial, std::string(c.partialBytes, 'p'));
        if (c.controlFile) files.writeFile(check.target->partial + ".aria2", "control");

        EXPECT_EQ(SpaceShortage(c.size, *check.target, volumes, files), c.cause);
    }
}

}  // namespace
}  // namespace ovelin::download
