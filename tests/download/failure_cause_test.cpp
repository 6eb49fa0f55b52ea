/*
 * Tests FailureCause, which turns the way an aria2 run ended into the cause line shown under a
 * failed download. It also tests two formatting helpers, SizeText and VolumeNameInText. Each
 * expected cause is checked against output captured from real runs, so matching follows the text
 * aria2 really prints, colour codes included.
 */
#include "download/failure_cause.h"

#include <gtest/gtest.h>

namespace ovelin::download {
namespace {

// The lines that matter of what aria2c 1.36.0 printed in each case, taken from real runs (the
// window tests produce most of them live; a time-out, with the options the program gives, takes aria2
// minutes: it was taken with --timeout=2).
struct CauseCase {
    const char* name;
    // The cases give, in order, whether aria2 started, whether it was killed, its exit status if
    // known, and its printed output.
    Aria2Ending ending;
    const char* cause;
};

// Carries both the error line and the ERR summary row, so NotFoundWithoutStatus shows that the
// text alone yields the 404 cause.
constexpr const char* kNotFound =
    "Exception: [AbstractCommand.cc:351] errorCode=3 URI=http://127.0.0.1:36765/nofile.bin\n"
    "  -> [HttpSkipResponseCommand.cc:218] errorCode=3 Resource not found\n"
    "c5b151|ERR |       0B/s|/tmp/dl//x.bin\n(ERR):error occurred.\n";
// 410 and 500 share errorCode 22 and differ only in the status, which the cause quotes.
constexpr const char* kGone =
    "  -> [HttpSkipResponseCommand.cc:239] errorCode=22 The response status is not successful. status=410\n";
constexpr const char* kServerError =
    "  -> [HttpSkipResponseCommand.cc:239] errorCode=22 The response status is not successful. status=500\n";
constexpr const char* kUnresolved =
    "  -> [AbstractCommand.cc:789] errorCode=19 CUID#7 - Name resolution for nosuchhost.invalid "
    "failed:Domain name not found\n";
constexpr const char* kRefused =
    "Exception: [AbstractCommand.cc:856] errorCode=1 Failed to establish connection, cause: Connection "
    "refused\n";
constexpr const char* kUntrusted =
    "  -> [SocketCore.cc:1018] errorCode=1 SSL/TLS handshake failure:  `not signed by known authorities "
    "or invalid' `issuer is not known'\n";
constexpr const char* kTimeout = "Exception: [AbstractCommand.cc:340] errorCode=2 Timeout.\n";
constexpr const char* kFull =
    "Exception: [AbstractDiskWriter.cc:453] errNum=28 errorCode=9 Failed to write into the file "
    "/mnt//x.bin, cause: No space left on device\n";
constexpr const char* kReadOnly =
    "  -> [AbstractDiskWriter.cc:221] errNum=30 errorCode=16 Failed to open the file /mnt//y.bin, cause: "
    "Read-only file system\n";
// Keeps the terminal colour escapes that aria2 puts around ERROR, as a real log has them.
constexpr const char* kChecksum =
    "12/12 21:59:37 [\x1b[1;31mERROR\x1b[0m] Checksum error detected. file=/d/x.bin\n";
// An unfinished INPR row, used as the output of the killed run.
constexpr const char* kInterrupted =
    "b8bb39|INPR|   1.0MiB/s|/tmp/dl//big.bin\n(INPR):download in-progress.\n";

// The last four cases are fallbacks: an ERR row with no known cause, no summary and no status, no
// summary after exit 0, and an unmatched status, which is quoted by number even when the text
// names a network problem.
TEST(FailureCause, EachEndingNamesItsCause) {
    const CauseCase cases[] = {
        {"NotStarted",
         {false, false, std::nullopt, ""},
         "原因: 下载程序 aria2 无法启动(文件缺失或不能运行),请重新安装本程序"},
        {"NotFound", {true, false, 3, kNotFound}, "原因: 服务器上没有这个文件(HTTP 404),下载地址已失效"},
        {"Gone", {true, false, 22, kGone}, "原因: 服务器上没有这个文件(HTTP 410),下载地址已失效"},
        {"ServerError", {true, false, 22, kServerError}, "原因: 服务器拒绝了下载请求(HTTP 500)"},
        {"Unresolved",
         {true, false, 19, kUnresolved},
         "原因: 找不到服务器 nosuchhost.invalid(域名无法解析),请检查网络连接"},
        {"Refused", {true, false, 1, kRefused}, "原因: 服务器拒绝连接,请稍后重试"},
        {"Untrusted", {true, false, 1, kUntrusted}, "原因: 服务器的安全证书不受信任(TLS),已拒绝连接"},
        {"Timeout", {true, false, 2, kTimeout}, "原因: 连接服务器超时,请检查网络连接或稍后重试"},
        {"DiskFull", {true, false, 9, kFull}, "原因: 磁盘已满,请清理下载目录所在的磁盘"},
        {"WriteError",
         {true, false, 16, kReadOnly},
         "原因: 无法写入下载目录(磁盘写入错误),请检查下载目录是否可写"},
        {"Checksum", {true, false, 32, kChecksum}, "原因: 下载的文件与给出的校验值不一致,文件已损坏"},
        // What the output says decides even without the status, and the other way round.
        {"FullWithoutStatus", {true, false, std::nullopt, kFull}, "原因: 磁盘已满,请清理下载目录所在的磁盘"},
        {"NotFoundWithoutText", {true, false, 3, ""}, "原因: 服务器上没有这个文件(HTTP 404),下载地址已失效"},
        {"NotFoundWithoutStatus",
         {true, false, std::nullopt, kNotFound},
         "原因: 服务器上没有这个文件(HTTP 404),下载地址已失效"},
        {"Killed", {true, true, std::nullopt, kInterrupted}, "原因: 下载程序 aria2 意外终止"},
        {"ErrorWithoutStatus",
         {true, false, std::nullopt, "gid|ERR |0B/s|x\n(ERR):error occurred.\n"},
         "原因: aria2 报告下载出错"},
        {"NothingKnown", {true, false, std::nullopt, "cut short"}, "原因: aria2 没有报告下载结果"},
        {"NoSummary", {true, false, 0, "garbage without a summary"}, "原因: aria2 没有报告下载完成"},
        {"Unknown", {true, false, 6, "errorCode=6 Network problem"}, "原因: aria2 报告错误(状态 6)"},
    };
    // SCOPED_TRACE labels any mismatch with the case name.
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureCause(c.ending), c.cause);
    }
}

// A host name holding a control byte is left out, so the unresolved-host cause appears without a
// name.
TEST(FailureCause, AHostNameIsQuotedOnlyWhenItIsPlainText) {
    const std::string odd = "errorCode=19 Name resolution for bad\x01host failed";
    EXPECT_EQ(FailureCause({true, false, 19, odd}), "原因: 找不到服务器(域名无法解析),请检查网络连接");
}

// Below 1024 the count stays in whole bytes. Above that, the largest binary unit is used with one
// decimal: 1536 / 1024 = 1.5 KiB, 4831838208 / 2^30 = 4.5 GiB, and UINT64_MAX, just under 2^64,
// rounds to 16.0 EiB.
TEST(SizeText, BytesThenBinaryUnitsWithOneDecimal) {
    EXPECT_EQ(SizeText(0), "0 字节");
    EXPECT_EQ(SizeText(1023), "1023 字节");
    EXPECT_EQ(SizeText(1536), "1.5 KiB");
    EXPECT_EQ(SizeText(8ull << 20), "8.0 MiB");
    EXPECT_EQ(SizeText(4831838208ull), "4.5 GiB");
    EXPECT_EQ(SizeText(UINT64_MAX), "16.0 EiB");
}

// Drive roots pass through unchanged whatever the flag. Other mount points lose a trailing
// separator and gain a space, and the root / with the flag set is named as the system partition.
TEST(VolumeNameInText, DriveLettersStayMountPointsReadAsNames) {
    EXPECT_EQ(VolumeNameInText("D:\\", false), "D:\\");
    EXPECT_EQ(VolumeNameInText("C:\\", true), "C:\\");
    EXPECT_EQ(VolumeNameInText("/", true), "系统分区 / ");
    EXPECT_EQ(VolumeNameInText("/mnt/data", false), "/mnt/data ");
    EXPECT_EQ(VolumeNameInText("/mnt/data/", false), "/mnt/data ");
}

}  // namespace
}  // namespace ovelin::download
