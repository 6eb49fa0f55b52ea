// The download engine from end to end with the real aria2c and the local test server: what happens
// to an earlier attempt's leftover, a republished file, the catalogue's checksums, and a download
// folder on a volume that fills up.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/aria2_process_runner.h"
#include "app/download_controller.h"
#include "app/work_dir.h"
#include "download/aria2_command.h"
#include "download/download_queue.h"
#include "platform/fake/fake_system_info.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_volumes.h"
#include "tests/support/own_children_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::app {
namespace {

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

// The first byte of every ranged GET since request `from` of the server's log.
std::vector<std::uint64_t> rangeStarts(const testing::TestServer& server, std::size_t from) {
    std::vector<std::uint64_t> starts;
    const std::vector<std::string> requests = server.requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
        const std::size_t at = requests[i].find(" bytes=");
        if (requests[i].starts_with("GET ") && at != std::string::npos) {
            starts.push_back(std::stoull(requests[i].substr(at + 7)));
        }
    }
    return starts;
}

// Closes every message right after it was shown, keeping its text.
class AnsweringMessageBox : public MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon, bool,
                std::function<void()> closed) override {
        shown.push_back(text);
        if (closed) {
            ++pending;
            QTimer::singleShot(0, [this, closed] {
                closed();
                --pending;
            });
        }
    }
    bool askYesNo(QWidget*, const std::string&) override { return false; }
    std::vector<std::string> shown;
    int pending = 0;  // closed messages whose continuation has not run yet
};

// The named controls of the download page.
class DownloadWindow : public QWidget {
  public:
    DownloadWindow() {
        auto* tabs = new QTabWidget(this);
        tabs->setObjectName("选择夹1");
        tabs->addTab(new QWidget, "系统选择");
        tabs->addTab(new QWidget, "正在下载");
        for (const char* name :
             {"透明标签35", "透明标签33", "透明标签36", "透明标签32", "透明标签30", "透明标签31",
              "透明标签29", "透明标签20", "透明标签21", "透明标签3", "透明标签4"}) {
            (new QLabel(this))->setObjectName(QString::fromUtf8(name));
        }
        auto* frame = new QLabel(this);
        frame->setObjectName("图片框9");
        frame->resize(560, 16);
        (new QLabel(this))->setObjectName("标签34");
        (new QPlainTextEdit(this))->setObjectName("编辑框1");
        (new QCheckBox(QStringLiteral("下载后运行软件"), this))->setObjectName("选择框2");
        (new QTreeWidget(this))->setObjectName("超级列表框1");
    }
};

// A window with the download controller, the aria2 copy in a work folder, and the test server.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string aria2 = FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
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
            m_controller = std::make_unique<DownloadController>(
                &m_window,
                DownloadSetup{m_work.path(), [this] { return m_downloadDir; }, m_system, m_fs, m_volumes,
                              m_processes, m_ini, m_jobs},
                m_boxes);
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

    // What a download ended by a close leaves: aria2 with the engine's arguments, throttled, ended
    // with SIGTERM once `stopAfter` bytes are written, leaving a true prefix of the served file and
    // aria2's control file.
    void leavePartial(const std::string& path, const std::string& url, std::uint64_t stopAfter) {
        Aria2ProcessRunner earlier;
        earlier.start(aria2(), download::BuildAria2Arguments(*download::ResolveAria2Output(path, m_fs), url),
                      m_downloadDir, {}, {});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_fs.fileSize(path).value_or(0) >= stopAfter || !earlier.isRunning(); }, 30000));
        ASSERT_TRUE(earlier.isRunning());
        // ending the runner ends aria2 with SIGTERM and waits for it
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
    AnsweringMessageBox m_boxes;
    DownloadWindow m_window;
    std::unique_ptr<DownloadController> m_controller;
};

// --- An earlier attempt's leftover at the target ---------------------------------------------------

struct LeftoverCase {
    const char* name;
    std::uint64_t stopAfter;  // aria2 of the earlier attempt is ended once this much is written
    bool continued;           // the next attempt continues it with -c (else it starts afresh)
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

class LeftoverTest : public EngineTest, public ::testing::WithParamInterface<LeftoverCase> {};

// The earlier attempt is a real aria2 run with the engine's arguments, throttled and ended with
// SIGTERM, so its leftover is a true prefix of the file with aria2's control file beside it. One byte
// of that prefix is then marked: a continued download keeps the mark (aria2 only fetches what is
// missing), a restarted one replaces it.
TEST_P(LeftoverTest, SmallLeftoverIsDeletedAndLargeOneIsContinued) {
    const LeftoverCase& c = GetParam();
    const std::string path = target("win 10.iso");
    leavePartial(path, m_server.url("image.bin?rate=1M"), c.stopAfter);
    ASSERT_TRUE(fs::exists(path + ".aria2"));
    const std::uint64_t leftover = fs::file_size(path);
    ASSERT_EQ(leftover / kKiB > 4096, c.continued) << leftover;

    constexpr std::size_t kMarked = 100;
    std::string bytes = readAll(path);
    ASSERT_GT(bytes.size(), kMarked);
    const char original = bytes[kMarked];
    bytes[kMarked] = static_cast<char>(~original);
    std::ofstream(path, std::ios::binary) << bytes;

    writeCatalogue("Win 10", m_server.url("image.bin"), "win 10.iso");
    EXPECT_EQ(downloadThroughWindow("Win 10"), std::vector<std::string>{"Win 10 下载完成！"});
    std::string expected = readAll(m_server.root() + "/image.bin");
    if (c.continued) expected[kMarked] = static_cast<char>(~original);
    EXPECT_TRUE(readAll(path) == expected) << "the download does not hold the expected bytes";
    EXPECT_FALSE(fs::exists(path + ".aria2"));
}

INSTANTIATE_TEST_SUITE_P(Engine, LeftoverTest,
                         ::testing::Values(LeftoverCase{"ThreeMiB", 3 * kMiB, false},
                                           LeftoverCase{"FiveMiB", 5 * kMiB, true}),
                         [](const ::testing::TestParamInfo<LeftoverCase>& info) { return info.param.name; });

// --- A file republished under the same name -------------------------------------------------------

// What the download folder holds from an earlier release when the server now serves another file
// under the same name: each time the result is the served file, byte for byte, with the plain
// completion message.
TEST_F(EngineTest, ARepublishedFileIsDownloadedAsServedWhateverTheEarlierReleaseLeft) {
    enum class Left { OlderLargerFile, SameSizeOtherContent, KeptPartialOfOlderRelease };
    const struct {
        const char* name;
        Left left;
    } cases[] = {
        {"an older, larger file", Left::OlderLargerFile},
        {"a file of the same size with other content", Left::SameSizeOtherContent},
        {"a kept partial of an older release of another size", Left::KeptPartialOfOlderRelease},
    };
    const std::string served = m_server.root() + "/upd.bin";
    const std::string path = target("upd.bin");
    writeCatalogue("Upd", m_server.url("upd.bin"), "upd.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::remove(path + ".aria2");
        const std::string now = bytesOf(8 * kMiB, 2);
        switch (c.left) {
            case Left::OlderLargerFile:
                writeBytes(path, bytesOf(12 * kMiB, 1));
                break;
            case Left::SameSizeOtherContent:
                writeBytes(path, bytesOf(8 * kMiB, 1));
                break;
            case Left::KeptPartialOfOlderRelease:
                writeBytes(served, bytesOf(16 * kMiB, 1));
                leavePartial(path, m_server.url("upd.bin?rate=2M"), 5 * kMiB);
                ASSERT_TRUE(fs::exists(path + ".aria2"));
                break;
        }
        writeBytes(served, now);
        const std::size_t before = m_server.requests().size();

        EXPECT_EQ(downloadThroughWindow("Upd"), std::vector<std::string>{"Upd 下载完成！"});
        EXPECT_TRUE(readAll(path) == now) << "the download does not hold the served bytes";
        EXPECT_FALSE(fs::exists(path + ".aria2"));
        // The new file was fetched from its first byte.
        EXPECT_EQ(rangeStarts(m_server, before).size(), 0u);
    }
}

// A kept partial whose address now fails: nothing of it stays behind.
TEST_F(EngineTest, AFailureAfterAKeptPartialRemovesTheTargetAndItsControlFile) {
    const std::string path = target("win 10.iso");
    leavePartial(path, m_server.url("image.bin?rate=1M"), 5 * kMiB);
    ASSERT_TRUE(fs::exists(path + ".aria2"));
    writeCatalogue("Win 10", m_server.url("image.bin?status=404"), "win 10.iso");
    const std::vector<std::string> shown = downloadThroughWindow("Win 10");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Win 10 下载失败,请重试！")) << shown[0];
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".aria2"));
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
            EXPECT_EQ(shown, std::vector<std::string>{"Sum 文件损坏,校验失败,请重试！"});
            EXPECT_FALSE(fs::exists(path));
        }
        EXPECT_FALSE(fs::exists(path + ".aria2"));
        EXPECT_EQ(checkShown, c.outcome != Unchecked) << "the checksum phase reaches the download page";
    }
}

// --- A download folder on a volume that fills up ---------------------------------------------------

int runProgram(std::vector<std::string> args) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 4 MiB ext2 volume on a loop device (a volume of its own, as a disk is), or nothing when this
// machine does not let the test make one (not root, no loop devices, no mkfs.ext2).
class SmallVolume {
  public:
    explicit SmallVolume(const testing::TempDir& dir)
        : m_image(dir.file("volume.img")), m_mountPoint(dir.file("mnt")) {
        if (::geteuid() != 0) return;
        fs::create_directory(m_mountPoint);
        std::ofstream(m_image, std::ios::binary).close();
        fs::resize_file(m_image, 4 * kMiB);
        if (runProgram({"mkfs.ext2", "-q", "-m", "0", m_image}) != 0) return;
        m_mounted = runProgram({"mount", "-o", "loop", m_image, m_mountPoint}) == 0;
    }
    ~SmallVolume() {
        if (m_mounted) ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& mountPoint() const { return m_mountPoint; }

  private:
    std::string m_image;
    std::string m_mountPoint;
    bool m_mounted = false;
};

TEST_F(EngineTest, AFullVolumeFailsWithTheSpaceWordingAndWritesNothingElsewhere) {
    testing::TempDir place;
    SmallVolume volume(place);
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
        std::vector<std::string>{volume.mountPoint() + "/空间不足,下载失败,请清理出大于10GB的空间后重试！"});

    // The job failed because the volume filled up, not for some other reason.
    EXPECT_NE(aria2Said.find("No space left on device"), std::string::npos) << aria2Said;
    // The failed target is gone, and nothing was written on the volume outside the download folder.
    EXPECT_FALSE(fs::exists(m_downloadDir + "/win 10.iso"));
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

}  // namespace
}  // namespace ovelin::app
