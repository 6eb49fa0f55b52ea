// Starting a downloaded file or opening a folder that fails is told, never dropped: a program that
// cannot start, a missing opener, an opener with no application for the file.
#include "runtime/process_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovelin::runtime {
namespace {

struct Failure {
    std::string path;
    std::string cause;
};

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
}

struct OpenCase {
    const char* name;
    const char* opener;  // a script of the test's own (its body), or empty: a missing opener
    bool fails;
    const char* cause;
};

class OpenerTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenerTest, AnOpenerThatFailsIsTold) {
    const OpenCase& c = GetParam();
    testing::TempDir dir;
    const std::string opener = dir.file("opener");
    if (*c.opener != '\0') writeScript(opener, c.opener);
    const std::string file = dir.file("image.iso");
    std::ofstream(file) << "iso";

    std::vector<Failure> failures;
    ProcessLauncher launcher(
        [&](const std::string& path, const std::string& cause) {
            failures.push_back({path, cause});
        },
        QString::fromStdString(opener));
    launcher.openWithDefaultApplication(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.pendingOpens() == 0; }, 30000));
    if (!c.fails) {
        EXPECT_TRUE(failures.empty());
        // The opener got the file.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir.file("opened")); }, 30000));
        return;
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, file);
    EXPECT_NE(failures[0].cause.find(c.cause), std::string::npos) << failures[0].cause;
}

INSTANTIATE_TEST_SUITE_P(
    Openers, OpenerTest,
    ::testing::Values(OpenCase{"Opens", "echo \"$1\" > \"$(dirname \"$1\")/opened\"", false, ""},
                      OpenCase{"Missing", "", true, "找不到打开程序"},
                      // xdg-open's status when no application for the type is known.
                      OpenCase{"NoApplication", "exit 3", true, "没有可以打开它的程序"},
                      OpenCase{"Failed", "exit 4", true, "状态 4"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// Without an opener program of the caller's, files go the platform's way: on Linux to the
// desktop's opener, xdg-open, as PATH finds it (here one of the test's own, first on PATH).
TEST(ProcessLauncherTest, ThePlatformWayIsTheDesktopOpener) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.file("bin"));
    writeScript(dir.file("bin/xdg-open"), "echo \"$1\" > \"$(dirname \"$1\")/opened\"");
    const std::string file = dir.file("image.iso");
    std::ofstream(file) << "iso";

    std::vector<Failure> failures;
    ProcessLauncher launcher([&](const std::string& path, const std::string& cause) {
        failures.push_back({path, cause});
    });
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.file("bin")) + ":" + path);
    EXPECT_TRUE(launcher.openWithDefaultApplication(file));
    qputenv("PATH", path);  // the opener was found when it started
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.pendingOpens() == 0; }, 30000));
    EXPECT_TRUE(failures.empty()) << failures.front().cause;
    std::ifstream opened(dir.file("opened"));
    std::string got;
    std::getline(opened, got);
    EXPECT_EQ(got, file);
}

// A file marked executable that the system cannot run (its interpreter does not exist).
TEST(ProcessLauncherTest, AProgramThatCannotStartIsTold) {
    testing::TempDir dir;
    const std::string program = dir.file("setup.exe");
    std::ofstream(program) << "#!" << dir.file("no-such-interpreter") << "\n";
    ::chmod(program.c_str(), 0755);
    std::vector<Failure> failures;
    ProcessLauncher launcher([&](const std::string& path, const std::string& cause) {
        failures.push_back({path, cause});
    });
    ASSERT_TRUE(launcher.isExecutable(program));
    EXPECT_FALSE(launcher.startDetached(program, {"/S"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, program);
    EXPECT_FALSE(failures[0].cause.empty());
}

}  // namespace
}  // namespace ovelin::runtime
