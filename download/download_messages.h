#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_digest.h"
#include "platform/volumes.h"

// What the download queue says to a user: its failures, cancels, completions and the queue's
// position, each text once. The causes read from aria2's own ending stay with FailureCause.
namespace ovelin::download {

// Refusals of a request.
inline constexpr std::string_view kNoAddressText = "下载地址为空！";
inline constexpr std::string_view kNothingTickedText = "请选择要下载的软件！";
inline constexpr std::string_view kNoJobsText = "下载信息错误！";

// A figure of the download page (speed, amounts) before aria2's first readout of a job, and the
// percentage then.
inline constexpr std::string_view kPendingFigureText = "正在获取...";
inline constexpr std::string_view kPendingPercentText = "0%";

// A batch, or a request that grew into one, ended with every job done.
inline constexpr std::string_view kBatchDoneText = "下载完成！";
// One entry's request ended done; `alreadyThere`: the file at its target had matched its checksum.
std::string SingleDoneText(const std::string& entryName, bool alreadyThere);
// The request was cancelled, `dropped` waiting jobs with it.
std::string CancelledText(std::size_t dropped);
// The end of a request whose jobs failed on the way: "下载结束,有 2 个下载失败：A、B".
std::string FailuresSummaryText(const std::vector<std::string>& entryNames);
// "已加入下载队列(第 3 个)": a request appended to a running queue, its first job at `position`.
std::string QueuedText(std::size_t position);
inline constexpr std::string_view kCancelledText = "已取消下载";

// A kept partial is begun afresh: the server names no release of its file and the catalogue gives
// no checksum, so nothing can show the partial belongs to the file served now.
inline constexpr std::string_view kUnconfirmableRestartText = "服务器无法确认是同一文件,将重新下载";
// A partial continued on the strength of the checksum alone gave a file that did not match it.
inline constexpr std::string_view kChecksumRestartText = "继续下载的文件与校验值不一致,将从头重新下载";
// A transport failure: the job is tried again after `wait` (in whole seconds, rounded up), this being
// retry `attempt` of `total`: "连接中断,15 秒后重试(第 2 次,共 3 次)".
std::string RetryWaitText(std::chrono::milliseconds wait, std::size_t attempt, std::size_t total);
// The cause line of a job whose size check got no answer while its kept partial waits to be continued.
inline constexpr std::string_view kNoAnswerCause = "原因: 服务器没有回答,已下载的部分已保留,请稍后重试";

// "第 1 个,共 3 个".
std::string PositionText(std::size_t position, std::size_t total);

// A job whose entry or address is gone from the catalogue loaded meanwhile.
std::string EntryGoneText(const std::string& entryName);
// Failures of a job's target, found before anything is written (see CheckJobTarget).
std::string NoNameFromAddressText(const std::string& entryName);
std::string InvalidFileNameText(const std::string& entryName);
std::string SameTargetText(const std::string& entryName, const std::string& owner, const std::string& target);
// Refusals of a job before anything is written (see TargetOwner::claim).
// Another window, or the command line, downloads into the same file now.
std::string TargetBusyText(const std::string& entryName, const std::string& target);
// The target's lock file is a folder, a symbolic link or cannot be written: it is left as it is.
std::string LockUnusableText(const std::string& entryName, const std::string& lockPath);
// A file that is not a partial the program left stands at the temporary or control name: it is
// left as it is.
std::string ForeignPartialText(const std::string& entryName, const std::string& path);
// The job's folder is not there (a removed drive) and cannot be made.
std::string FolderUnavailableText(const std::string& entryName, const std::string& folder);
// Cause lines below a failed download's message.
inline constexpr std::string_view kNotADownloadAddressCause =
    "原因: 下载地址不是 http、https、ftp 或 sftp 地址";
std::string FolderAtTargetCause(const std::string& target);
std::string SpaceShortageCause(std::uint64_t size, std::uint64_t freeBytes);
std::string PublishFailedCause(const std::string& target);

// How the messages name the volume of `folder`: a drive by its root ("D:\\"), a mount point by its
// path with a blank after it ("/mnt/data ", the system's volume "系统分区 / "); see VolumeNameInText.
std::string VolumeNameOf(const platform::Volumes& volumes, const std::string& folder, char separator);
// The download folder's volume has 100 MiB or less left.
std::string NoSpaceText(const std::string& volumeName);
// A download that failed otherwise; the volume is named as a possible cause.
std::string BrokenDownloadText(const std::string& entryName, const std::string& volumeName);
// The message of a failed download, by the free space of `folder`'s volume (100 MiB or less, although
// the text names 10 GB), then by whether a checksum failed (or aria2 was checking one), else a
// broken download.
std::string DownloadFailureText(const std::string& entryName, const platform::Volumes& volumes,
                                const std::string& folder, char separator, bool checksumFailed);
// A finished file whose checksum did not match (or, while aria2 checks, a failure then).
std::string ChecksumFailedText(const std::string& entryName);
// The same with the cause line the check's result gives.
std::string ChecksumFailureText(const std::string& entryName, const platform::FileDigest& digest);

}  // namespace ovelin::download
