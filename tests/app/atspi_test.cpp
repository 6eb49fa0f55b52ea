// One check through the real accessibility bus: the program on a private X server with Qt's
// AT-SPI bridge on, and a walker (python3-pyatspi) that finds the tiles by name, as a screen
// reader does, and downloads an entry through its button's action.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_system_info.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::app {
namespace {

// Truncates, so a file written twice holds only the last bytes.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file reads as empty, so the final comparison fails
    // instead of throwing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtSpiTest, AScreenReaderFindsTheTilesAndDownloadsThroughAnAction) {
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    // Without dbus-run-session no session bus can be started, so the test is skipped rather than
    // failed.
    if (session.isEmpty()) {
        GTEST_SKIP() << "no dbus-run-session (dbus-daemon): no session bus can be started";
    }
    testing::TempDir dir;
    std::filesystem::create_directories(dir.file("served"));
    std::filesystem::create_directories(dir.file("downloads"));
    testing::TestServer files(dir.file("served"), {"files/windows10.iso:2M"});
    // The catalogue has one downloadable entry pointing at the served file, and an information
    // entry with no SoftUrl, so the walker must find both tiles by name.
    writeFile(
        dir.file("served/Soft.html"),
        "[Config]\nstate=1\n[Type]\n1=系统镜像\n[Windows 10 企业版]\nType=系统镜像\nIcon=10\nSoftUrl=" +
            files.url("files/windows10.iso") +
            "\nFile=windows10.iso\nTime=2023-12-12\nBit=2MB\ndescribe=小文件下载演示\n[公告]\nType=系统镜像\n"
            "Icon=Info\ndescribe=只是一条说明\n");

    // The child gets its own config, cache, data and home folders under the temporary folder, so
    // it reads none of the running user's settings; DISPLAY and QT_QPA_PLATFORM are removed so
    // that the caller's display and platform choice are not passed on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const std::string config = dir.file("config");
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(dir.file("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir.file("data")));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path()));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    {
        // The download folder, as the program keeps it.
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // The store is opened in this process with XDG_CONFIG_HOME pointing at the folder the
        // child also gets, so the child finds this download folder under the same key and name.
        platform::LinuxSystemInfo system;
        platform::FileSettingsStore settings(system);
        ASSERT_TRUE(settings.write("SOFTWARE\\VekKwu", "VekPath", dir.file("downloads")));
    }
    // The walker is given the entry to download, the path where the file should appear and its
    // size, 2 << 20 = 2097152 bytes, matching the 2M file the server holds.
    const std::string target = dir.file("downloads") + "/windows10.iso";
    env.insert(QStringLiteral("OVELIN_WALK_ENTRY"), QStringLiteral("Windows 10 企业版"));
    env.insert(QStringLiteral("OVELIN_WALK_TARGET"), QString::fromStdString(target));
    env.insert(QStringLiteral("OVELIN_WALK_SIZE"), QString::number(2 << 20));

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // dbus-run-session starts a new session bus and runs session.sh after "--", passing it the
    // program, the walker script and the catalogue argument.
    run.start(session, {QStringLiteral("--"), QStringLiteral(OVELIN_SOURCE_DIR "/tests/app/atspi/session.sh"),
                        QStringLiteral(OVELIN_EXECUTABLE),
                        QStringLiteral(OVELIN_SOURCE_DIR "/tests/app/atspi/walker.py"),
                        QStringLiteral("--catalogue"), QString::fromStdString(files.url("Soft.html"))});
    // Up to 240 seconds for the whole session, download included.
    ASSERT_TRUE(run.waitForFinished(240000)) << "the session did not end";
    const std::string output = QString::fromUtf8(run.readAll()).toStdString();
    std::printf("%s", output.c_str());  // what the walker found, for the log
    // Exit code 77 means no accessibility session could be started, so the test is skipped with
    // the output shown.
    if (run.exitCode() == 77) {
        GTEST_SKIP() << "no accessibility session could be started: " << output;
    }
    ASSERT_EQ(run.exitCode(), 0) << output;
    // The download button is found by its accessible name, "下载软件" followed by the entry's name.
    EXPECT_NE(output.find("下载软件 Windows 10 企业版"), std::string::npos) << output;
    EXPECT_NE(output.find("'公告'"), std::string::npos) << "the information tile is found by name too\n"
                                                        << output;
    // The downloaded file must match the served one byte for byte.
    EXPECT_EQ(readFile(target), readFile(dir.file("served/files/windows10.iso")));
}

}  // namespace
}  // namespace ovelin::app
