/*
 * Builds the download queue's texts for the user from entry names, counts, paths and volume data.
 * Most of them join fixed Chinese phrases with the values. DownloadFailureText chooses among the
 * no-space, checksum and broken-download texts by the volume's free space. ChecksumFailureText
 * adds a cause line chosen by the digest's status.
 */
#include "download/download_messages.h"

#include <optional>

#include "download/failure_cause.h"

namespace ovelin::download {

namespace {
// This is appended directly after the entry name, which is why it begins with a blank.
constexpr std::string_view kChecksumFailure = " 文件损坏,校验失败,请重试！";
}  // namespace

std::string SingleDoneText(const std::string& entryName, bool alreadyThere) {
    // When alreadyThere is set, the text says the file already present matched its checksum;
    // otherwise it reports a completed download.
    return entryName + (alreadyThere ? " 已下载,文件校验无误" : " 下载完成！");
}

std::string CancelledText(std::size_t dropped) {
    std::string text(kCancelledText);
    // With no dropped jobs the text is kCancelledText alone; 3 dropped appends ",另有 3 个等待中的下载已移除".
    if (dropped > 0) {
        text += ",另有 " + std::to_string(dropped) + " 个等待中的下载已移除";
    }
    return text;
}

std::string FailuresSummaryText(const std::vector<std::string>& entryNames) {
    std::string names;
    for (const std::string& name : entryNames) {
        // The separator goes only between names, so ["A","B"] gives "A、B". An empty list gives the
        // count 0 with nothing after the colon.
        if (!names.empty()) names += "、";
        names += name;
    }
    return "下载结束,有 " + std::to_string(entryNames.size()) + " 个下载失败：" + names;
}

std::string QueuedText(std::size_t position) {
    return "已加入下载队列(第 " + std::to_string(position) + " 个)";
}

std::string RetryWaitText(std::chrono::milliseconds wait, std::size_t attempt, std::size_t total) {
    // This rounds up to whole seconds: 14001 ms gives 15, 15000 ms gives 15, and 0 ms gives 0.
    const auto seconds = (wait.count() + 999) / 1000;
    return "连接中断," + std::to_string(seconds) + " 秒后重试(第 " + std::to_string(attempt) + " 次,共 " +
           std::to_string(total) + " 次)";
}

std::string PositionText(std::size_t position, std::size_t total) {
    return "第 " + std::to_string(position) + " 个,共 " + std::to_string(total) + " 个";
}

std::string EntryGoneText(const std::string& entryName) {
    return entryName + " 下载失败,软件列表中已没有这个软件或它的下载地址！";
}

std::string NoNameFromAddressText(const std::string& entryName) {
    return entryName + " 下载失败,无法从下载地址得出文件名！\r\n原因: 下载地址的最后一段不是可用的文件名";
}

std::string InvalidFileNameText(const std::string& entryName) {
    return entryName + " 下载失败,保存的文件名无效！";
}

std::string SameTargetText(const std::string& entryName, const std::string& owner,
                           const std::string& target) {
    return entryName + " 下载失败,与 " + owner + " 保存为同一个文件 " + target +
           ",未下载,以免覆盖已下载的文件！";
}

std::string TargetBusyText(const std::string& entryName, const std::string& target) {
    // "\r\n" splits the headline from its cause line, as in the other two-line texts here.
    return entryName + " 下载失败,正在由另一个窗口下载\r\n原因: 本程序的另一个窗口或命令正在下载 " + target +
           ",请等它结束后再试";
}

std::string LockUnusableText(const std::string& entryName, const std::string& lockPath) {
    return entryName + " 下载失败,无法锁定要保存的文件！\r\n原因: 锁文件 " + lockPath +
           " 是文件夹、符号链接或无法写入,请删除它后重试";
}

std::string ForeignPartialText(const std::string& entryName, const std::string& path) {
    return entryName + " 下载失败,保存位置上已有文件 " + path + ",不是本程序未完成的下载,未下载,以免覆盖它！";
}

std::string FolderUnavailableText(const std::string& entryName, const std::string& folder) {
    return entryName + " 下载失败,请重试！\r\n原因: 下载目录 " + folder + " 不存在或无法创建";
}

std::string FolderAtTargetCause(const std::string& target) {
    return "原因: 保存位置上已有同名的文件夹 " + target;
}

std::string SpaceShortageCause(std::uint64_t size, std::uint64_t freeBytes) {
    return "原因: 文件大小 " + SizeText(size) + ",下载目录所在磁盘只剩 " + SizeText(freeBytes) + " 可用";
}

std::string PublishFailedCause(const std::string& target) {
    return "原因: 无法把下载的文件保存为 " + target;
}

std::string VolumeNameOf(const platform::Volumes& volumes, const std::string& folder, char separator) {
    // With no volume found, the folder itself serves as the root. A trailing separator is then
    // ensured, so "/mnt/data" with '/' becomes "/mnt/data/" before VolumeNameInText names it.
    const std::optional<platform::Volume> volume = volumes.volumeOf(folder);
    std::string root = volume ? volume->root : folder;
    if (root.empty() || root.back() != separator) {
        root += separator;
    }
    return VolumeNameInText(root, volume && volume->isSystemDrive);
}

std::string NoSpaceText(const std::string& volumeName) {
    return volumeName + "空间不足,下载失败,请清理出大于10GB的空间后重试！";
}

std::string BrokenDownloadText(const std::string& entryName, const std::string& volumeName) {
    return entryName + " 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、" + volumeName +
           "磁盘空间不足";
}

std::string DownloadFailureText(const std::string& entryName, const platform::Volumes& volumes,
                                const std::string& folder, char separator, bool checksumFailed) {
    const std::string root = VolumeNameOf(volumes, folder, separator);
    const std::optional<platform::Volume> volume = volumes.volumeOf(folder);
    // When the free amount is unknown, the space check is skipped and only checksumFailed decides.
    if (volume && volume->freeBytes) {
        const double freeMiB = static_cast<double>(*volume->freeBytes) / 1024.0 / 1024.0;
        // Free space at or below 100 MiB wins over every other cause. At exactly 104857600 bytes,
        // freeMiB is 100.0 and the difference 0 is not above the tolerance, so NoSpaceText is
        // returned.
        if (!(freeMiB - 100.0 > 0.0000001)) {
            return NoSpaceText(root);
        }
    }
    return checksumFailed ? ChecksumFailedText(entryName) : BrokenDownloadText(entryName, root);
}

std::string ChecksumFailedText(const std::string& entryName) {
    return entryName + std::string(kChecksumFailure);
}

std::string ChecksumFailureText(const std::string& entryName, const platform::FileDigest& digest) {
    std::string text = ChecksumFailedText(entryName);
    switch (digest.status) {
        case platform::FileDigest::Status::Ok:
            text += "\r\n" + FailureCause({true, false, 32, {}});  // a mismatch
            break;
        case platform::FileDigest::Status::Missing:
            text += "\r\n下载的文件在校验前已被删除或移走";
            break;
        case platform::FileDigest::Status::NotAFile:
            text += "\r\n下载位置上不是普通文件,无法校验";
            break;
        case platform::FileDigest::Status::Changed:
            text += "\r\n下载的文件在校验时被改动";
            break;
        case platform::FileDigest::Status::Unreadable:
        // A stopped check is reported the same way as an unreadable file, with the digest's error
        // text after the colon.
        case platform::FileDigest::Status::Stopped:
            text += "\r\n无法读取下载的文件: " + digest.error;
            break;
    }
    return text;
}

}  // namespace ovelin::download
