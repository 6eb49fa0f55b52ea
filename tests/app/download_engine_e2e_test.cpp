// The download engine from end to end with the real aria2c and the local test server: what happens
// to an earlier attempt's leftover, a wrong MD5, and a download folder on a volume that fills up.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/aria2_process_runner.h"
#include "app/download_controller.h"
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

std::string md5Of(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// Closes every message right after it was shown, keeping its text.
class AnsweringMessageBox : public MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon, bool,
                std::function<void()> closed) override {
        shown.push_back(text);
        if (closed) QTimer::singleShot(0, [closed] { closed(); });
    }
    bool askYesNo(QWidget*, const std::string&) override { return false; }
    std::vector<std::string> shown;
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
        const QString aria2 = QStandardPaths::findExecutable(QStringLiteral("aria2c"));
        ASSERT_FALSE(aria2.isEmpty()) << "aria2c is not installed";
        fs::copy_file(aria2.toStdString(), m_work.file(std::string(download::kAria2FileName)));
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
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller().isRunning(); }, 120000));
        QTest::qWait(20);  // the closed message's continuation
        return m_boxes.shown;
    }

    std::string target(const std::string& file) const { return m_downloadDir + "/" + file; }
    std::string aria2() const { return m_work.file(std::string(download::kAria2FileName)); }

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
    {
        Aria2ProcessRunner earlier;
        earlier.start(aria2(),
                      download::BuildAria2Arguments(*download::ResolveAria2Output(path, m_fs),
                                                    m_server.url("image.bin?rate=1M"), ""),
                      m_downloadDir, {}, {});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_fs.fileSize(path).value_or(0) >= c.stopAfter || !earlier.isRunning(); }, 30000));
        ASSERT_TRUE(earlier.isRunning());
    }  // ending the runner ends aria2 with SIGTERM and waits for it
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

// --- The MD5 handed to aria2 --------------------------------------------------------------------

class SilentReporter : public download::DownloadReporter {
  public:
    void selectPage(int) override {}
    void setLabel(std::string_view, const std::string&) override {}
    void showMessage(const std::string&, download::MessageIcon, bool, std::function<void()>) override {}
    bool runAfterDownload() const override { return false; }
    void progressStarted() override {}
    void showOutputChunk(const std::string&) override {}
    void progressStopped() override {}
};

class NoLauncher : public download::Launcher {
  public:
    bool isExecutable(const std::string&) const override { return false; }
    bool startDetached(const std::string&, const std::vector<std::string>&) override { return false; }
    bool openWithDefaultApplication(const std::string&) override { return false; }
};

// The argument builder's --checksum option, run by the runner with aria2's readout read by the
// progress monitor as the timer does, and the job's failure text chosen from what aria2 said.
TEST_F(EngineTest, Md5IsCheckedByAria2AndAMismatchUsesTheChecksumWording) {
    const std::string served = readAll(m_server.root() + "/sum.bin");
    const std::string right = md5Of(served);
    std::string wrong = right;
    wrong[0] = wrong[0] == '0' ? '1' : '0';

    NoLauncher launcher;
    SilentReporter reporter;
    for (const auto& [md5, good] : {std::pair{right, true}, std::pair{wrong, false}}) {
        SCOPED_TRACE(md5);
        const std::string path = target("sum.iso");
        fs::remove(path);
        fs::remove(path + ".aria2");
        Aria2ProcessRunner runner;
        download::ProgressMonitor monitor;
        download::ProgressLabels labels;
        download::DownloadQueue queue({m_work.file("dir.dll"), aria2(), [this] { return m_downloadDir; },
                                       m_system, m_fs, m_volumes, launcher, m_ini, m_jobs},
                                      runner, reporter, monitor);
        std::optional<std::string> output;
        runner.start(
            aria2(),
            download::BuildAria2Arguments(*download::ResolveAria2Output(path, m_fs), m_server.url("sum.bin"),
                                          md5),
            m_downloadDir, [&](const std::string& chunk) { monitor.onProgressTimer(true, chunk, labels); },
            [&](const std::string& all) { output = all; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return output.has_value(); }, 60000));

        EXPECT_EQ(download::IsDownloadCompleted(*output), good) << *output;
        if (good) {
            EXPECT_TRUE(readAll(path) == served);
            continue;
        }
        EXPECT_TRUE(download::HasChecksumError(*output)) << *output;
        const download::DownloadJob job{m_server.url("sum.bin"), "sum.iso", "Win 10", md5, 1};
        EXPECT_EQ(queue.failureText(job, download::HasChecksumError(*output)),
                  "Win 10 文件损坏,校验失败,请重试！");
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
        std::vector<std::string>{volume.mountPoint() + " 空间不足,下载失败,请清理出大于10GB的空间后重试！"});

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
