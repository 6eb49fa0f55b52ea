// The download engine from end to end with the real aria2c and the local test server: what happens
// to an earlier attempt's leftover, a republished file, the catalogue's checksums, and a download
// folder on a volume that fills up.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/download_controller.h"
#include "download/aria2_command.h"
#include "download/download_queue.h"
#include "download/failure_cause.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/fake/fake_system_info.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_volumes.h"
#include "runtime/aria2_process_runner.h"
#include "runtime/work_dir.h"
#include "tests/support/own_children_table.h"
#include "tests/support/small_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/test_window.h"

namespace ovelin::app {
namespace {

// A lost connection or a 5xx is tried again after these waits, as after the program's own seconds.
const std::vector<std::chrono::milliseconds> kQuickRetries(3, std::chrono::milliseconds(10));

namespace fs = std::filesystem;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string hashOf(const std::string& bytes, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), algorithm).toHex().toStdString();
}

// Deterministic bytes that differ with the seed.
std::string bytesOf(std::uint64_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A window with the download controller, the aria2 copy in a work folder, and the test server.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string aria2 =
            runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        fs::copy_file(aria2, m_work.file(std::string(download::kAria2FileName)));
        m_downloadDir = m_folders.file("OS Download");
        fs::create_directory(m_downloadDir);
    }

    void writeCatalogue(const std::string& entry, const std::string& url, const std::string& file) {
        std::ofstream(m_work.file("dir.dll"))
            << "[" << entry << "]\nSoftUrl=" << url << "\nFile=" << file << "\n";
    }

    DownloadController& controller() {
        if (!m_controller) {
            DownloadSetup setup{m_work.path(), [this] { return m_downloadDir; },
                                m_system,      m_fs,
                                m_volumes,     m_processes,
                                m_ini,         m_jobs};
            setup.retryWaits = kQuickRetries;
            m_controller =
                std::make_unique<DownloadController>(m_window, std::move(setup), m_boxes, m_sizeProbe);
        }
        return *m_controller;
    }

    // Downloads one entry through the window's engine; the messages it showed.
    std::vector<std::string> downloadThroughWindow(const std::string& entry) {
        m_boxes.shown.clear();
        controller().StartSingleDownload(entry);
        // Done once the closed message's continuation has run too.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !controller().isRunning() && m_boxes.pending == 0; }, 120000));
        return m_boxes.shown;
    }

    std::string target(const std::string& file) const { return m_downloadDir + "/" + file; }
    std::string aria2() const { return m_work.file(std::string(download::kAria2FileName)); }

    // What a download cancelled part-way leaves: the engine's own partial under the temporary name
    // beside the target, with aria2's control file and the record of what the server said, once
    // `stopAfter` bytes are written. The engine asks the size (and validators) first, as the
    // program does.
    // `name` is the target's name where "File" is empty.
    void leavePartial(const std::string& file, const std::string& url, std::uint64_t stopAfter,
                      const std::string& name = {}) {
        m_sizeProbe = std::make_shared<platform::CurlFileSizeProbe>();
        writeCatalogue("Keep", url, file);
        const std::string partial = target(file.empty() ? name : file) + ".part";
        controller().StartSingleDownload("Keep");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_fs.fileSize(partial).value_or(0) >= stopAfter || !controller().isRunning(); },
            60000));
        ASSERT_TRUE(controller().isRunning());
        controller().CancelDownload();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !controller().isRunning() && m_boxes.pending == 0; }, 60000));
        ASSERT_TRUE(fs::exists(partial + ".aria2"));
    }

    // The names in the download folder, sorted.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_downloadDir))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Replaces a served file with other bytes and a later time, so that its ETag and Last-Modified
    // change even within one second.
    void republish(const std::string& served, const std::string& bytes) {
        writeBytes(served, bytes);
        m_releases += 10;
        fs::last_write_time(served, fs::file_time_type::clock::now() + std::chrono::seconds(m_releases));
    }

    testing::TempDir m_work;
    testing::TempDir m_folders;
    std::string m_downloadDir;
    testing::TestServer m_server{std::string(), {"image.bin:8M", "sum.bin:16M"}};
    platform::FakeSystemInfo m_system = platform::FakeSystemInfo::windows10_64();
    platform::LinuxFileSystem m_fs;
    platform::LinuxVolumes m_volumes;
    testing::OwnChildrenTable m_processes;
    catalogue::IniFile m_ini;
    download::JobQueue m_jobs;
    testing::AnsweringMessageBox m_boxes;
    testing::TestWindow m_window;
    std::shared_ptr<platform::FileSizeProbe> m_sizeProbe;  // set before the first controller() call
    int m_releases = 0;
    std::unique_ptr<DownloadController> m_controller;
};

// --- An earlier attempt's leftover at the target ---------------------------------------------------

struct LeftoverCase {
    const char* name;
    std::uint64_t stopAfter;  // the earlier attempt is cancelled once this much is written
    const char* query;        // the address's query: with or without validators
    bool continued;           // the next attempt continues it with -c (else it starts afresh)
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

class LeftoverTest : public EngineTest, public ::testing::WithParamInterface<LeftoverCase> {};

// The earlier attempt is a real download through the engine, throttled and cancelled, so its
// leftover is a true prefix of the file with aria2's control file and the record beside it. One
// byte of that prefix is then marked: a continued download keeps the mark (aria2 only fetches what
// is missing), a restarted one replaces it. A server that names the file by neither ETag nor
// Last-Modified cannot show it is still the same file, so its partial is not continued.
TEST_P(LeftoverTest, SmallLeftoverIsDeletedAndLargeOneIsContinuedWhenTheServerNamesTheSameFile) {
    const LeftoverCase& c = GetParam();
    const std::string path = target("win 10.iso");
    const std::string partial = path + ".part";
    leavePartial("win 10.iso", m_server.url(std::string("image.bin?rate=1M") + c.query), c.stopAfter);
    ASSERT_TRUE(fs::exists(partial + ".aria2.source"));
    const std::uint64_t leftover = fs::file_size(partial);
    ASSERT_EQ(leftover / kKiB > 4096, c.stopAfter > 4 * kMiB) << leftover;
    EXPECT_FALSE(fs::exists(path));

    constexpr std::size_t kMarked = 100;
    std::string bytes = readAll(partial);
    ASSERT_GT(bytes.size(), kMarked);
    const char original = bytes[kMarked];
    bytes[kMarked] = static_cast<char>(~original);
    std::ofstream(partial, std::ios::binary) << bytes;

    writeCatalogue("Win 10", m_server.url(std::string("image.bin?x=1") + c.query), "win 10.iso");
    EXPECT_EQ(downloadThroughWindow("Win 10"), std::vector<std::string>{"Win 10 下载完成！"});
    std::string expected = readAll(m_server.root() + "/image.bin");
    if (c.continued) expected[kMarked] = static_cast<char>(~original);
    EXPECT_TRUE(readAll(path) == expected) << "the download does not hold the expected bytes";
    EXPECT_EQ(folderNames(), std::vector<std::string>{"win 10.iso"});
}

INSTANTIATE_TEST_SUITE_P(Engine, LeftoverTest,
                         ::testing::Values(LeftoverCase{"ThreeMiB", 3 * kMiB, "&validators=1", false},
                                           LeftoverCase{"FiveMiB", 5 * kMiB, "&validators=1", true},
                                           LeftoverCase{"FiveMiBWithoutValidators", 5 * kMiB, "", false}),
                         [](const ::testing::TestParamInfo<LeftoverCase>& info) { return info.param.name; });

// --- What the download folder holds when a file is downloaded ------------------------------------

// "File" named or empty (the address gives the same name) × what the folder holds from an earlier
// release when the server now serves another file under that name: each time the result is the
// served file, byte for byte, with the plain completion message, and nothing else is left.
TEST_F(EngineTest, WhateverTheFolderHoldsTheDownloadIsTheServedFile) {
    enum class Left { Nothing, OlderSmallerFile, SameSizeOtherContent, PartialOfAnotherReleaseOfTheSameSize };
    const struct {
        const char* name;
        Left left;
    } lefts[] = {
        {"nothing", Left::Nothing},
        {"an older, smaller file without control file", Left::OlderSmallerFile},
        {"a file of the same size with other content", Left::SameSizeOtherContent},
        {"a kept partial of another release of the same size", Left::PartialOfAnotherReleaseOfTheSameSize},
    };
    m_sizeProbe = std::make_shared<platform::CurlFileSizeProbe>();
    const std::string served = m_server.root() + "/upd.bin";
    const std::string path = target("upd.bin");
    const std::string url = m_server.url("upd.bin?validators=1");
    int release = 0;
    for (const char* file : {"upd.bin", ""}) {
        for (const auto& c : lefts) {
            SCOPED_TRACE(std::string(c.name) + ", File=" + file);
            for (const auto& entry : fs::directory_iterator(m_downloadDir)) fs::remove_all(entry.path());
            const std::string now = bytesOf(8 * kMiB, ++release + 10);
            switch (c.left) {
                case Left::Nothing:
                    break;
                case Left::OlderSmallerFile:
                    writeBytes(path, bytesOf(3 * kMiB, 1));
                    break;
                case Left::SameSizeOtherContent:
                    writeBytes(path, bytesOf(8 * kMiB, 1));
                    break;
                case Left::PartialOfAnotherReleaseOfTheSameSize:
                    republish(served, bytesOf(8 * kMiB, 1));
                    leavePartial(file, url + "&rate=2M", 5 * kMiB, "upd.bin");
                    break;
            }
            republish(served, now);
            const std::size_t before = m_server.requests().size();

            writeCatalogue("Upd", url, file);
            EXPECT_EQ(downloadThroughWindow("Upd"), std::vector<std::string>{"Upd 下载完成！"});
            EXPECT_TRUE(readAll(path) == now) << "the download does not hold the served bytes";
            EXPECT_EQ(folderNames(), std::vector<std::string>{"upd.bin"});
            // The new file was fetched from its first byte (the size check asks for that byte).
            for (const std::uint64_t start : m_server.rangeStarts(before)) EXPECT_EQ(start, 0u);
        }
    }
}

// A kept partial whose address now fails: a failure that says nothing about the file (the size
// check got no answer) leaves the partial, its control file and its record as they were.
TEST_F(EngineTest, AFailureAfterAKeptPartialKeepsThePartialForALaterAttempt) {
    leavePartial("win 10.iso", m_server.url("image.bin?rate=1M&validators=1"), 5 * kMiB);
    const std::string partial = target("win 10.iso") + ".part";
    const std::string kept = readAll(partial);
    writeCatalogue("Win 10", m_server.url("image.bin?status=404"), "win 10.iso");
    const std::vector<std::string> shown = downloadThroughWindow("Win 10");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Win 10 下载失败,请重试！")) << shown[0];
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"win 10.iso.part", "win 10.iso.part.aria2",
                                                       "win 10.iso.part.aria2.source"}));
    EXPECT_TRUE(readAll(partial) == kept);
}

// --- The catalogue's checksums ---------------------------------------------------------------------

// The keys of an entry decide which checksum is checked: the one that goes with the address chosen
// for this (64-bit) machine, SHA-256 before MD5, a malformed value as if absent, hex in either
// case. A file that does not match is removed with the checksum wording.
TEST_F(EngineTest, TheChecksumThatGoesWithTheChosenAddressIsChecked) {
    const std::string served = readAll(m_server.root() + "/sum.bin");
    const std::string sha = hashOf(served, QCryptographicHash::Sha256);
    const std::string md5 = hashOf(served, QCryptographicHash::Md5);
    const auto altered = [](std::string hex) {
        hex[10] = hex[10] == '0' ? '1' : '0';
        return hex;
    };
    const std::string upper = QString::fromStdString(sha).toUpper().toStdString();
    const std::string url = m_server.url("sum.bin");
    enum Outcome { Unchecked, Matches, Differs };
    const struct {
        const char* name;
        std::string keys;
        Outcome outcome;
    } cases[] = {
        {"SHA-256 that matches", "SoftUrl=" + url + "\nSHA256=" + sha, Matches},
        {"SHA-256 in upper case", "SoftUrl=" + url + "\nSHA256=" + upper, Matches},
        {"MD5 that matches", "SoftUrl=" + url + "\nMD5=" + md5, Matches},
        {"SHA-256 that differs", "SoftUrl=" + url + "\nSHA256=" + altered(sha), Differs},
        {"MD5 that differs", "SoftUrl=" + url + "\nMD5=" + altered(md5), Differs},
        {"SHA-256 wins over a wrong MD5", "SoftUrl=" + url + "\nMD5=" + altered(md5) + "\nSHA256=" + sha,
         Matches},
        {"a wrong SHA-256 wins over MD5", "SoftUrl=" + url + "\nSHA256=" + altered(sha) + "\nMD5=" + md5,
         Differs},
        {"a malformed SHA-256 leaves MD5",
         "SoftUrl=" + url + "\nSHA256=" + sha.substr(1) + "\nMD5=" + altered(md5), Differs},
        {"malformed values are ignored",
         "SoftUrl=" + url + "\nSHA256=" + sha.substr(0, 30) + " " + sha.substr(30) +
             "\nMD5=" + std::string(32, 'g'),
         Unchecked},
        {"the 64-bit address's own key",
         "x64SoftUrl=" + url + "\nSoftUrl=" + url + "?x=1\nx64SHA256=" + sha + "\nSHA256=" + altered(sha),
         Matches},
        {"the 64-bit address's wrong key",
         "x64SoftUrl=" + url + "\nSoftUrl=" + url + "?x=1\nx64MD5=" + altered(md5) + "\nMD5=" + md5, Differs},
        {"another address's key is not used",
         "SoftUrl=" + url + "\nx86SHA256=" + altered(sha) + "\nNT5MD5=" + altered(md5), Unchecked},
        {"the general key with the general address",
         "x64SoftUrl= \nSoftUrl=" + url + "\nSHA256=" + sha + "\nx64SHA256=" + altered(sha), Matches},
    };
    auto* box = m_window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = target("sum.iso");
        fs::remove(path);
        std::ofstream(m_work.file("dir.dll")) << "[Sum]\n" << c.keys << "\nFile=sum.iso\n";
        bool checkShown = false;
        const QMetaObject::Connection watch = QObject::connect(box, &QPlainTextEdit::textChanged, [&] {
            checkShown = checkShown || box->toPlainText().contains(QStringLiteral("[Checksum:#"));
        });
        const std::vector<std::string> shown = downloadThroughWindow("Sum");
        QObject::disconnect(watch);
        if (c.outcome != Differs) {
            EXPECT_EQ(shown, std::vector<std::string>{"Sum 下载完成！"});
            EXPECT_TRUE(readAll(path) == served);
        } else {
            EXPECT_EQ(
                shown,
                std::vector<std::string>{
                    "Sum 文件损坏,校验失败,请重试！\r\n原因: 下载的文件与给出的校验值不一致,文件已损坏"});
            EXPECT_FALSE(fs::exists(path));
        }
        EXPECT_EQ(folderNames(),
                  c.outcome != Differs ? std::vector<std::string>{"sum.iso"} : std::vector<std::string>{});
        EXPECT_EQ(checkShown, c.outcome != Unchecked) << "the checksum phase reaches the download page";
    }
}

// --- A download folder on a volume that fills up ---------------------------------------------------

TEST_F(EngineTest, AFullVolumeFailsWithTheSpaceWordingAndWritesNothingElsewhere) {
    testing::TempDir place;
    testing::SmallVolume volume(place);
    if (!volume.mounted()) GTEST_SKIP() << "no small volume can be mounted here";
    m_downloadDir = volume.mountPoint() + "/OS Download";
    std::vector<std::string> outside;
    for (const auto& entry : fs::directory_iterator(m_folders.path())) outside.push_back(entry.path());

    writeCatalogue("Win 10", m_server.url("image.bin"), "win 10.iso");
    std::string aria2Said;
    auto* box = m_window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    QObject::connect(box, &QPlainTextEdit::textChanged,
                     [&] { aria2Said += box->toPlainText().toStdString(); });
    EXPECT_EQ(
        downloadThroughWindow("Win 10"),
        std::vector<std::string>{volume.mountPoint() + " 空间不足,下载失败,请清理出大于10GB的空间后重试！\r\n"
                                                       "原因: 磁盘已满,请清理下载目录所在的磁盘"});

    // The job failed because the volume filled up, not for some other reason.
    EXPECT_NE(aria2Said.find("No space left on device"), std::string::npos) << aria2Said;
    // Nothing was published (what aria2 wrote stays under the temporary name, to be continued once
    // there is room), and nothing was written on the volume outside the download folder.
    for (const std::string& name : folderNames()) EXPECT_TRUE(name.starts_with("win 10.iso.part")) << name;
    for (const auto& entry : fs::directory_iterator(volume.mountPoint())) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "OS Download" || name == "lost+found") << name;
    }
    std::vector<std::string> placed;
    for (const auto& entry : fs::directory_iterator(place.path())) placed.push_back(entry.path().filename());
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::string>{"mnt", "volume.img"}));
    std::vector<std::string> outsideAfter;
    for (const auto& entry : fs::directory_iterator(m_folders.path())) outsideAfter.push_back(entry.path());
    EXPECT_EQ(outsideAfter, outside);
}

// --- The cause of a failure, each from a real aria2 run ---------------------------------------------

// An https server with a self-signed certificate: openssl's own test server on a free port.
class SelfSignedHttps {
  public:
    explicit SelfSignedHttps(const testing::TempDir& dir) {
        const QString key = QString::fromStdString(dir.file("key.pem"));
        const QString cert = QString::fromStdString(dir.file("cert.pem"));
        QProcess make;
        make.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                               "-days", "1", "-subj", "/CN=127.0.0.1"});
        if (!make.waitForFinished(60000) || make.exitCode() != 0) return;
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start("openssl", {"s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key, "-www"});
        (void)QTest::qWaitFor(
            [&] {
                m_output += m_server.readAll().toStdString();
                const std::size_t at = m_output.find("ACCEPT 127.0.0.1:");
                if (at != std::string::npos && m_output.find('\n', at) != std::string::npos) {
                    m_port = std::atoi(m_output.c_str() + at + 17);
                }
                return m_port != 0 || m_server.state() == QProcess::NotRunning;
            },
            30000);
    }
    ~SelfSignedHttps() {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    int port() const { return m_port; }

  private:
    QProcess m_server;
    std::string m_output;
    int m_port = 0;
};

std::string lastLine(const std::string& text) {
    const std::size_t at = text.rfind("\r\n");
    return at == std::string::npos ? text : text.substr(at + 2);
}

TEST_F(EngineTest, EveryFailureMessageEndsWithTheCauseAria2Showed) {
    testing::TempDir certificates;
    SelfSignedHttps https(certificates);
    ASSERT_NE(https.port(), 0) << "openssl could not start a test server";
    testing::ClosedPort closed;
    fs::create_directory(m_downloadDir + "/taken.bin");  // a folder where the file should go
    struct Case {
        std::string url;
        std::string file;
        std::string cause;
    };
    const Case cases[] = {
        {m_server.url("missing.bin"), "a.bin", "原因: 服务器上没有这个文件(HTTP 404),下载地址已失效"},
        {m_server.url("image.bin?status=500"), "a.bin", "原因: 服务器拒绝了下载请求(HTTP 500)"},
        {"https://127.0.0.1:" + std::to_string(https.port()) + "/image.bin", "a.bin",
         "原因: 服务器的安全证书不受信任(TLS),已拒绝连接"},
        {"http://no-such-host.invalid/image.bin", "a.bin",
         "原因: 找不到服务器 no-such-host.invalid(域名无法解析),请检查网络连接"},
        {"http://127.0.0.1:" + std::to_string(closed.port()) + "/image.bin", "a.bin",
         "原因: 服务器拒绝连接,请稍后重试"},
        // Found before anything is downloaded.
        {m_server.url("image.bin"), "taken.bin", "原因: 保存位置上已有同名的文件夹 " + target("taken.bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        writeCatalogue("Win 10", c.url, c.file);
        const std::vector<std::string> shown = downloadThroughWindow("Win 10");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(
            shown[0].starts_with("Win 10 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、"))
            << shown[0];
        EXPECT_EQ(lastLine(shown[0]), c.cause);
    }

    fs::remove(aria2());
    writeCatalogue("Win 10", m_server.url("image.bin"), "a.bin");
    const std::vector<std::string> shown = downloadThroughWindow("Win 10");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(lastLine(shown[0]), "原因: 下载程序 aria2 无法启动(文件缺失或不能运行),请重新安装本程序");
}

// A 5xx is tried again after each wait; the waits are told on the download page where aria2's
// output goes, and the failure after the last one names the status.
TEST_F(EngineTest, TheWaitsBeforeATryAgainAreToldOnTheDownloadPage) {
    std::ofstream(m_server.root() + "/down.flag") << "503 while this exists";
    writeCatalogue("Win 10", m_server.url("image.bin?fail_while=down.flag"), "win 10.iso");
    auto* box = m_window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    std::vector<std::string> told;
    QObject::connect(box, &QPlainTextEdit::textChanged, [&] {
        const std::string text = box->toPlainText().toStdString();
        if (text.starts_with("连接中断") && (told.empty() || told.back() != text)) told.push_back(text);
    });
    const std::vector<std::string> shown = downloadThroughWindow("Win 10");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(lastLine(shown[0]), "原因: 服务器拒绝了下载请求(HTTP 503)");
    EXPECT_EQ(told, (std::vector<std::string>{"连接中断,1 秒后重试(第 1 次,共 3 次)",
                                              "连接中断,1 秒后重试(第 2 次,共 3 次)",
                                              "连接中断,1 秒后重试(第 3 次,共 3 次)"}));
}

// --- aria2's verdict --------------------------------------------------------------------------------

// Done is aria2's own word on the job: its exit status and the stat of its summary row. A name that
// holds aria2's completion legend, printed in that row (the last lines of the output) when the
// server dies part-way, does not make the download done: the job fails and nothing is published.
TEST_F(EngineTest, ANameHoldingTheCompletionLegendDoesNotMakeAnInterruptedDownloadDone) {
    const std::string name = "(OK):download completed.iso";
    writeBytes(m_server.root() + "/big.bin", bytesOf(24 * kMiB, 7));
    writeCatalogue("Win 10", m_server.url("big.bin?rate=2M"), name);
    const std::string partial = target(name) + ".part";
    m_boxes.shown.clear();
    controller().StartSingleDownload("Win 10");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_fs.fileSize(partial).value_or(0) >= 3400 * kKiB || !controller().isRunning(); },
        60000));
    ASSERT_TRUE(controller().isRunning());
    m_server.stop();  // its connections drop and later ones are refused
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !controller().isRunning() && m_boxes.pending == 0; }, 120000));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].starts_with("Win 10 下载失败,请重试！")) << m_boxes.shown[0];
    EXPECT_FALSE(fs::exists(target(name)));
    EXPECT_EQ(folderNames(), std::vector<std::string>{});
}

// --- Free space first -------------------------------------------------------------------------------

TEST_F(EngineTest, AFileLargerThanTheVolumeFailsBeforeAnythingIsWritten) {
    testing::TempDir place;
    testing::SmallVolume volume(place);
    if (!volume.mounted()) GTEST_SKIP() << "no small volume can be mounted here";
    m_sizeProbe = std::make_shared<platform::CurlFileSizeProbe>();
    m_downloadDir = volume.mountPoint() + "/OS Download";
    bool aria2Ran = false;
    auto* box = m_window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    QObject::connect(box, &QPlainTextEdit::textChanged,
                     [&] { aria2Ran = aria2Ran || !box->toPlainText().isEmpty(); });

    // A batch: the entry that cannot fit fails, the one after it still runs (and fits).
    std::ofstream(m_server.root() + "/small.bin") << std::string(64 * kKiB, 'x');
    std::ofstream(m_work.file("dir.dll"))
        << "[Win 10]\nSoftUrl=" << m_server.url("image.bin")
        << "\nFile=win 10.iso\n[Tool]\nSoftUrl=" << m_server.url("small.bin") << "\nFile=tool.bin\n";
    auto* list = m_window.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    for (const char* name : {"Win 10", "Tool"}) {
        auto* item = new QTreeWidgetItem(list);
        item->setCheckState(0, Qt::Checked);
        item->setText(1, QString::fromUtf8(name));
    }
    const std::uint64_t free = *m_volumes.volumeOf(volume.mountPoint())->freeBytes;
    ASSERT_LT(free, 8 * kMiB);
    // The failure is told as the queue goes on to the next entry, without a box.
    std::vector<std::string> failures;
    QObject::connect(&controller(), &DownloadController::downloadJobFailed,
                     [&](const std::string&, const std::string& text) { failures.push_back(text); });
    controller().StartBatchDownload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller().isRunning(); }, 60000));
    EXPECT_TRUE(m_boxes.shown.empty());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], volume.mountPoint() +
                               " 空间不足,下载失败,请清理出大于10GB的空间后重试！\r\n"
                               "原因: 文件大小 8.0 MiB,下载目录所在磁盘只剩 " +
                               download::SizeText(free) + " 可用");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"tool.bin"});
    EXPECT_EQ(readAll(m_downloadDir + "/tool.bin"), std::string(64 * kKiB, 'x'));
    EXPECT_TRUE(aria2Ran);  // for the second entry only: the first never reached aria2
}

// --- An empty File ------------------------------------------------------------------------------

TEST_F(EngineTest, AnEmptyFileLetsAria2NameTheFileAfterTheAddress) {
    fs::copy_file(m_server.root() + "/image.bin", m_server.root() + "/my image.bin");
    writeCatalogue("Win 10", m_server.url("my%20image.bin?from=catalogue"), "");
    EXPECT_EQ(downloadThroughWindow("Win 10"), std::vector<std::string>{"Win 10 下载完成！"});
    EXPECT_TRUE(readAll(m_downloadDir + "/my image.bin") == readAll(m_server.root() + "/image.bin"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_downloadDir)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"my image.bin"});
}

// The name settled for an empty "File" is the name aria2 itself gives the file when left to name
// it (asked here of the real aria2c, without -o, in a folder of its own); an address that gives no
// usable name is refused before anything is written.
TEST_F(EngineTest, AnEmptyFileTakesTheNameAria2GivesOrTheJobIsRefused) {
    m_sizeProbe = std::make_shared<platform::CurlFileSizeProbe>();
    const std::string bytes = bytesOf(64 * kKiB, 7);
    for (const char* name : {"plain.bin", "my image.bin", "中文.bin", "x%y.bin"}) {
        writeBytes(m_server.root() + "/" + name, bytes);
    }
    fs::create_directory(m_server.root() + "/dir");
    writeBytes(m_server.root() + "/dir/index.html", bytes);
    const struct {
        std::string address;  // below the server's root
        std::optional<std::string> name;
    } cases[] = {
        {"plain.bin", "plain.bin"},
        {"my%20image.bin", "my image.bin"},
        {"%E4%B8%AD%E6%96%87.bin", "中文.bin"},
        {"x%25y.bin", "x%y.bin"},
        {"plain.bin?from=catalogue&next=/other.bin", "plain.bin"},
        {"dir/", std::nullopt},  // aria2 alone would invent "index.html"
        {"a%2Fb.bin", std::nullopt},
        {"a%00b.bin", std::nullopt},
        {"dir/%2E%2E", std::nullopt},
        {std::string(256, 'n') + ".bin", std::nullopt},
    };
    const std::vector<std::string> outside = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_folders.path()))
            names.push_back(entry.path());
        return names;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        for (const auto& entry : fs::directory_iterator(m_downloadDir)) fs::remove_all(entry.path());
        writeCatalogue("Named", m_server.url(c.address), "");
        const std::vector<std::string> shown = downloadThroughWindow("Named");
        if (!c.name) {
            EXPECT_EQ(shown, std::vector<std::string>{"Named 下载失败,无法从下载地址得出文件名！\r\n原因: "
                                                      "下载地址的最后一段不是可用的文件名"});
            EXPECT_EQ(folderNames(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(shown, std::vector<std::string>{"Named 下载完成！"});
        EXPECT_EQ(folderNames(), std::vector<std::string>{*c.name});
        EXPECT_TRUE(readAll(target(*c.name)) == bytes);

        // aria2 left to name the file itself chooses the same name.
        testing::TempDir alone;
        QProcess aria2Alone;
        aria2Alone.start(QString::fromStdString(aria2()),
                         {"-q", "--dir=" + QString::fromStdString(alone.path()),
                          QString::fromStdString(m_server.url(c.address))});
        ASSERT_TRUE(aria2Alone.waitForFinished(60000));
        std::vector<std::string> named;
        for (const auto& entry : fs::directory_iterator(alone.path()))
            named.push_back(entry.path().filename());
        EXPECT_EQ(named, std::vector<std::string>{*c.name});
    }
    std::vector<std::string> outsideAfter;
    for (const auto& entry : fs::recursive_directory_iterator(m_folders.path())) {
        if (!entry.path().string().starts_with(m_downloadDir)) outsideAfter.push_back(entry.path());
    }
    std::vector<std::string> outsideBefore;
    for (const std::string& name : outside) {
        if (!name.starts_with(m_downloadDir)) outsideBefore.push_back(name);
    }
    EXPECT_EQ(outsideAfter, outsideBefore);
}

// --- A good file is never destroyed ------------------------------------------------------------

// A complete file whose checksum matches the catalogue is reported as already downloaded and
// nothing is fetched. When the catalogue names another release, the new file is downloaded beside
// the old one: an attempt cancelled part-way leaves the old file whole, and the old file is
// replaced only once the new one is complete and verified.
TEST_F(EngineTest, AGoodFileIsKeptAndOnlyAVerifiedNewOneReplacesIt) {
    m_sizeProbe = std::make_shared<platform::CurlFileSizeProbe>();
    const std::string path = target("win.iso");
    const std::string old = readAll(m_server.root() + "/sum.bin");
    writeBytes(path, old);
    std::ofstream(m_work.file("dir.dll"))
        << "[Win]\nSoftUrl=" << m_server.url("sum.bin")
        << "\nSHA256=" << hashOf(old, QCryptographicHash::Sha256) << "\nFile=win.iso\n";
    std::size_t before = m_server.requests().size();
    EXPECT_EQ(downloadThroughWindow("Win"), std::vector<std::string>{"Win 已下载,文件校验无误"});
    EXPECT_EQ(m_server.requests().size(), before) << "nothing is fetched for a good file";
    EXPECT_TRUE(readAll(path) == old);

    const std::string now = readAll(m_server.root() + "/image.bin");
    const std::string sha = hashOf(now, QCryptographicHash::Sha256);
    std::ofstream(m_work.file("dir.dll"))
        << "[Win]\nSoftUrl=" << m_server.url("image.bin?rate=1M&validators=1") << "\nSHA256=" << sha
        << "\nFile=win.iso\n";
    m_boxes.shown.clear();
    controller().StartSingleDownload("Win");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_fs.fileSize(path + ".part").value_or(0) > 5 * kMiB || !controller().isRunning(); },
        60000));
    EXPECT_TRUE(readAll(path) == old) << "the old file is untouched while the new one downloads";
    controller().CancelDownload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller().isRunning() && m_boxes.pending == 0; }, 60000));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"已取消下载"});
    EXPECT_TRUE(readAll(path) == old) << "a cancelled attempt destroyed the old file";

    std::ofstream(m_work.file("dir.dll")) << "[Win]\nSoftUrl=" << m_server.url("image.bin?validators=1")
                                          << "\nSHA256=" << sha << "\nFile=win.iso\n";
    before = m_server.requests().size();
    EXPECT_EQ(downloadThroughWindow("Win"), std::vector<std::string>{"Win 下载完成！"});
    EXPECT_TRUE(readAll(path) == now);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"win.iso"});
    // The partial was continued, not fetched again.
    const std::vector<std::uint64_t> starts = m_server.rangeStarts(before);
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](std::uint64_t s) { return s >= 4 * kMiB; }));
}

// --- Fresh figures for every job -----------------------------------------------------------------

TEST_F(EngineTest, EveryJobStartsWithTheInitialFigures) {
    std::ofstream(m_work.file("dir.dll"))
        << "[Big]\nSoftUrl=" << m_server.url("sum.bin?rate=4M")
        << "\nFile=big.bin\n[Gone]\nSoftUrl=" << m_server.url("missing.bin") << "\nFile=gone.bin\n";
    auto* list = m_window.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    for (const char* name : {"Big", "Gone"}) {
        auto* item = new QTreeWidgetItem(list);
        item->setCheckState(0, Qt::Checked);
        item->setText(1, QString::fromUtf8(name));
    }
    auto label = [this](const char* name) {
        return m_window.findChild<QLabel*>(QString::fromUtf8(name))->text().toStdString();
    };
    // The figures shown when the second job fails (told as the queue goes on, without a box).
    std::vector<std::string> figures;
    std::optional<int> bar;
    std::vector<std::string> failures;
    QObject::connect(&controller(), &DownloadController::downloadJobFailed,
                     [&](const std::string&, const std::string& text) {
                         failures.push_back(text);
                         figures = {label("透明标签30"), label("透明标签29"), label("透明标签21")};
                         bar = m_window.findChild<QLabel*>(QStringLiteral("标签34"))->width();
                     });
    controller().StartBatchDownload();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label("透明标签29") == "16M" && label("透明标签21") != "0%"; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller().isRunning(); }, 60000));
    EXPECT_TRUE(m_boxes.shown.empty());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].starts_with("Gone 下载失败")) << failures[0];
    EXPECT_EQ(figures, (std::vector<std::string>{"正在获取...", "正在获取...", "0%"}));
    EXPECT_EQ(bar, 0);
}

// --- Cancel ---------------------------------------------------------------------------------------

// Cancelling ends aria2 the polite way: its partial and control file stay, and the next attempt
// continues them. One byte of the partial is marked: a continued download keeps the mark (aria2
// asks the server only for the missing rest), a restarted one would replace it.
TEST_F(EngineTest, CancelKeepsThePartialAndTheNextAttemptContinuesIt) {
    m_sizeProbe = std::make_shared<platform::CurlFileSizeProbe>();
    writeCatalogue("Win 10", m_server.url("image.bin?rate=2M&validators=1"), "win 10.iso");
    const std::string path = target("win 10.iso");
    const std::string partial = path + ".part";
    m_boxes.shown.clear();
    controller().StartSingleDownload("Win 10");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_fs.fileSize(partial).value_or(0) > 5 * kMiB || !controller().isRunning(); }, 60000));
    ASSERT_TRUE(controller().ownAria2().running());
    controller().CancelDownload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller().isRunning(); }, 60000));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"已取消下载"});
    EXPECT_EQ(m_window.findChild<QTabWidget*>(QStringLiteral("选择夹1"))->currentIndex(), 0);
    EXPECT_FALSE(controller().ownAria2().running());
    ASSERT_TRUE(fs::exists(partial + ".aria2"));
    EXPECT_FALSE(fs::exists(path));
    std::string bytes = readAll(partial);
    ASSERT_GT(bytes.size(), 5 * kMiB);
    bytes[100] = static_cast<char>(~bytes[100]);
    std::ofstream(partial, std::ios::binary) << bytes;

    writeCatalogue("Win 10", m_server.url("image.bin?validators=1"), "win 10.iso");
    EXPECT_EQ(downloadThroughWindow("Win 10"), std::vector<std::string>{"Win 10 下载完成！"});
    std::string expected = readAll(m_server.root() + "/image.bin");
    expected[100] = static_cast<char>(~expected[100]);
    EXPECT_TRUE(readAll(path) == expected) << "the partial was not continued";
}

TEST_F(EngineTest, ABatchCancelledInItsSecondJobRunsNothingMore) {
    std::ofstream(m_work.file("dir.dll"))
        << "[A]\nSoftUrl=" << m_server.url("sum.bin")
        << "\nFile=a.bin\n[B]\nSoftUrl=" << m_server.url("image.bin?rate=1M")
        << "\nFile=b.bin\n[C]\nSoftUrl=" << m_server.url("sum.bin") << "\nFile=c.bin\n";
    auto* list = m_window.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    for (const char* name : {"A", "B", "C"}) {
        auto* item = new QTreeWidgetItem(list);
        item->setCheckState(0, Qt::Checked);
        item->setText(1, QString::fromUtf8(name));
    }
    auto* entry = m_window.findChild<QLabel*>(QStringLiteral("透明标签4"));
    controller().StartBatchDownload();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (entry->text() == "B" && fs::exists(target("b.bin.part.aria2"))) ||
                   !controller().isRunning();
        },
        60000));
    ASSERT_TRUE(controller().ownAria2().running());
    m_boxes.choice = 1;  // "取消全部" of the question that comes while C waits
    controller().CancelDownload();
    EXPECT_EQ(m_boxes.questions, std::vector<std::string>{"还有 1 个等待中的下载,要取消哪些？"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller().isRunning(); }, 60000));
    // The waiting third job was dropped, and the message says so.
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"已取消下载,另有 1 个等待中的下载已移除"});
    EXPECT_EQ(readAll(target("a.bin")), readAll(m_server.root() + "/sum.bin"));
    EXPECT_TRUE(fs::exists(target("b.bin.part.aria2")));
    EXPECT_FALSE(fs::exists(target("b.bin")));
    EXPECT_FALSE(fs::exists(target("c.bin")));
    EXPECT_EQ(entry->text(), "B");  // the third job never started
}

}  // namespace
}  // namespace ovelin::app
