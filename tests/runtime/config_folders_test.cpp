// The files "beside the program" (deployment.ini, config.ini, Soft.html) of an installed program:
// beside it first, then in the user's and the system's XDG configuration folders.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "native_platform.h"  // runtime/linux: the XDG folders
#include "runtime/deployment_settings.h"
#include "tests/support/temp_dir.h"

namespace ovelin::runtime {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(ConfigFolders, OrderFromTheEnvironment) {
    using List = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* configHome;
        const char* configDirs;
        const char* home;
        List expected;
    };
    const Case cases[] = {
        {"both set",
         "/cfg",
         "/site:/vendor",
         "/home/u",
         {"/prog", "/cfg/ovelin-store", "/site/ovelin-store", "/vendor/ovelin-store"}},
        {"unset: ~/.config and /etc/xdg",
         nullptr,
         nullptr,
         "/home/u",
         {"/prog", "/home/u/.config/ovelin-store", "/etc/xdg/ovelin-store"}},
        {"a relative home is none", nullptr, "/site", "home/u", {"/prog", "/site/ovelin-store"}},
        {"no home", nullptr, nullptr, nullptr, {"/prog", "/etc/xdg/ovelin-store"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigFolders("/prog", native::ConfigBases(c.configHome, c.configDirs, c.home)), c.expected)
            << c.what;
    }
}

TEST(ConfigFolders, FirstFolderHoldingTheFileWins) {
    testing::TempDir dir;
    const std::vector<std::string> folders{dir.file("program"), dir.file("user"), dir.file("site"),
                                           dir.file("vendor")};
    // None holds it: the program's folder is named.
    EXPECT_EQ(LocateConfigFile(folders, "config.ini"), dir.file("program/config.ini"));
    writeFile(dir.file("vendor/config.ini"), "[Config]\nUIType=2\n");
    EXPECT_EQ(LocateConfigFile(folders, "config.ini"), dir.file("vendor/config.ini"));
    writeFile(dir.file("site/config.ini"), "");
    EXPECT_EQ(LocateConfigFile(folders, "config.ini"), dir.file("site/config.ini"));
    // A folder of that name is not the file.
    fs::create_directories(dir.file("user/config.ini"));
    EXPECT_EQ(LocateConfigFile(folders, "config.ini"), dir.file("site/config.ini"));
    writeFile(dir.file("program/config.ini"), "");
    EXPECT_EQ(LocateConfigFile(folders, "config.ini"), dir.file("program/config.ini"));

    // A blank catalogue source takes Soft.html from the folders too.
    EXPECT_EQ(SettleCatalogueSource(std::string(" "), folders), "");
    writeFile(dir.file("vendor/Soft.html"), "[Config]\nstate=1\n");
    EXPECT_EQ(SettleCatalogueSource(std::string(" "), folders), dir.file("vendor/Soft.html"));
}

// The real program, copied into a folder of its own as an installed program would be, reads its
// deployment file and the catalogue it names from wherever the rules find them.
class InstalledProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_dir.file("bin"));
        fs::copy_file(OVELIN_EXECUTABLE, program());
    }

    std::string program() const { return m_dir.file("bin/ovelin-store"); }

    // `ovelin-store list` with the XDG folders of this test; its standard output.
    std::string list() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", QString::fromStdString(m_dir.file("cache")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_dir.file("user")));
        env.insert("XDG_CONFIG_DIRS",
                   QString::fromStdString(m_dir.file("site") + ":" + m_dir.file("vendor")));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QString::fromStdString(program()), {QStringLiteral("list")});
        EXPECT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return run.readAllStandardOutput().toStdString();
    }

    // A catalogue whose one category is named `category`.
    void writeCatalogue(const std::string& path, const std::string& category) {
        writeFile(path, "[Config]\nstate=1\n[Type]\n1=" + category + "\n");
    }

    testing::TempDir m_dir;
};

TEST_F(InstalledProgram, FindsItsFilesBesideItThenForTheUserThenForTheSystem) {
    // The system's deployment names no catalogue, so Soft.html is looked for in turn.
    writeFile(m_dir.file("vendor/ovelin-store/deployment.ini"), "[Deployment]\nCatalogue=\n");
    writeCatalogue(m_dir.file("vendor/ovelin-store/Soft.html"), "系统目录");
    EXPECT_EQ(list(), "[系统目录]\n当前列表没有内容\n");

    writeCatalogue(m_dir.file("site/ovelin-store/Soft.html"), "站点目录");
    EXPECT_EQ(list(), "[站点目录]\n当前列表没有内容\n");

    writeCatalogue(m_dir.file("user/ovelin-store/Soft.html"), "用户目录");
    EXPECT_EQ(list(), "[用户目录]\n当前列表没有内容\n");

    // The user's deployment file wins over the system's and names its own catalogue.
    writeCatalogue(m_dir.file("mine.ini"), "用户部署");
    writeFile(m_dir.file("user/ovelin-store/deployment.ini"),
              "[Deployment]\nCatalogue=" + m_dir.file("mine.ini") + "\n");
    EXPECT_EQ(list(), "[用户部署]\n当前列表没有内容\n");

    // Beside the program wins over everything.
    writeFile(m_dir.file("bin/deployment.ini"), "[Deployment]\nCatalogue=\n");
    writeCatalogue(m_dir.file("bin/Soft.html"), "程序目录");
    EXPECT_EQ(list(), "[程序目录]\n当前列表没有内容\n");
}

}  // namespace
}  // namespace ovelin::runtime
