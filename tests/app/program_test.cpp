#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// The built program on the offscreen platform, with private folders. Once it has loaded its
// catalogue it is asked to end from outside (SIGTERM, as a logout sends), which closes its window
// like the close button; the program then ends with code 0.
TEST(ProgramTest, RunsUntilItsWindowClosesAndExitsWithZero) {
    ovelin::testing::TempDir dir;
    const std::string catalogue = dir.file("catalogue.ini");
    std::ofstream(catalogue)
        << "[Config]\nstate=1\n[Type]\n1=A\n[entry]\nType=A\nSoftUrl=http://127.0.0.1:9/x\n";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CACHE_HOME", QString::fromStdString(dir.file("cache")));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir.file("data")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(OVELIN_EXECUTABLE),
                  {QStringLiteral("--catalogue"), QString::fromStdString(catalogue),
                   QStringLiteral("--title"), QStringLiteral("测试")});
    ASSERT_TRUE(program.waitForStarted(10000));
    const std::string work = dir.file("cache/ovelin-store/");
    for (int waited = 0; waited < 600 && !std::filesystem::exists(work + "dir.dll"); ++waited) {
        ASSERT_FALSE(program.waitForFinished(100)) << program.readAll().toStdString();
    }
    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after its window closed";
    const std::string output = program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
    // It really started: the work folder holds the aria2 copy and the catalogue copy it loaded.
    EXPECT_TRUE(std::filesystem::exists(work + "KwuAria2c.exe"));
    std::ifstream copy(work + "dir.dll");
    const std::string bytes((std::istreambuf_iterator<char>(copy)), {});
    EXPECT_NE(bytes.find("SoftUrl=http://127.0.0.1:9/x"), std::string::npos);
}

}  // namespace
