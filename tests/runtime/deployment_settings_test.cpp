/*
 * Checks how the deployment values are settled. ReadDeploymentFile supplies a title and a
 * catalogue from deployment.ini, ApplyDeploymentOptions lets command-line options replace them,
 * and SettleProductTitle and SettleCatalogueSource turn what was supplied into final values. The
 * download mode comes from UIType under [Config] in config.ini.
 */
#include "runtime/deployment_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/ini_file.h"
#include "tests/support/temp_dir.h"

namespace ovelin::runtime {
namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct TitleCase {
    std::optional<std::string> supplied;
    std::string expected;
};

TEST(DeploymentTest, ProductTitleRules) {
    // An absent title gives the full default name, while a blank or empty one gives the shorter
    // one. Others are trimmed, so "  Store  " becomes "Store".
    const TitleCase cases[] = {
        {std::nullopt, "Ovelin软件商店"},    {std::string("   "), "软件商店"},
        {std::string(""), "软件商店"},       {std::string("我的商店"), "我的商店"},
        {std::string("  Store  "), "Store"},
    };
    for (const TitleCase& c : cases) {
        EXPECT_EQ(SettleProductTitle(c.supplied), c.expected)
            << (c.supplied ? "'" + *c.supplied + "'" : "none");
    }
}

TEST(DeploymentTest, CatalogueSourceRules) {
    testing::TempDir dir;
    const std::string builtIn = BuiltInCatalogueSource();
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
    EXPECT_TRUE(builtIn.ends_with("/VekKwu/Softv2.html")) << builtIn;
    // Being longer than the bare scheme and path proves a host stands between them.
    EXPECT_GT(builtIn.size(), std::string("https:///VekKwu/Softv2.html").size());

    EXPECT_EQ(SettleCatalogueSource(std::nullopt, dir.path()), builtIn);
    // A supplied source is used trimmed of its surrounding spaces.
    EXPECT_EQ(SettleCatalogueSource(std::string(" http://h/x.ini "), dir.path()), "http://h/x.ini");
    // An empty supplied source falls back to Soft.html beside the program only when it exists.
    EXPECT_EQ(SettleCatalogueSource(std::string("  "), dir.path()), "");
    writeFile(dir.file("Soft.html"), "[Config]\nstate=1\n");
    EXPECT_EQ(SettleCatalogueSource(std::string(""), dir.path()), dir.file("Soft.html"));
}

TEST(DeploymentTest, FileSuppliesAndOptionsWin) {
    testing::TempDir dir;
    const std::string file = dir.file("deployment.ini");

    DeploymentSupply none = ReadDeploymentFile(file);  // no file: nothing supplied
    EXPECT_FALSE(none.title.has_value());
    EXPECT_FALSE(none.catalogue.has_value());

    // CRLF endings and a lowercase key are still read, and the title is trimmed.
    writeFile(file, "[Deployment]\r\nTitle=  部署商店 \r\ncatalogue=\r\n");
    DeploymentSupply fromFile = ReadDeploymentFile(file);
    ASSERT_TRUE(fromFile.title.has_value());
    EXPECT_EQ(*fromFile.title, "部署商店");
    ASSERT_TRUE(fromFile.catalogue.has_value());  // present but empty still counts as supplied
    EXPECT_EQ(*fromFile.catalogue, "");

    // Both "--title value" and "--catalogue=value" are accepted; the unknown "--other" changes
    // nothing. The count 5 includes the program name.
    const char* argv[] = {"ovelin-store", "--title", "命令行标题", "--catalogue=http://127.0.0.1:1/c",
                          "--other"};
    DeploymentSupply merged = ApplyDeploymentOptions(fromFile, 5, argv);
    EXPECT_EQ(merged.title, std::optional<std::string>("命令行标题"));
    EXPECT_EQ(merged.catalogue, std::optional<std::string>("http://127.0.0.1:1/c"));

    const char* onlyTitle[] = {"ovelin-store", "--title", "   "};
    DeploymentSupply partly = ApplyDeploymentOptions({}, 3, onlyTitle);
    EXPECT_EQ(SettleProductTitle(partly.title), "软件商店");
    EXPECT_FALSE(partly.catalogue.has_value());
    const char* dangling[] = {"ovelin-store", "--catalogue"};  // an option without its value
    // Without its value the option supplies nothing, so the catalogue stays absent.
    EXPECT_FALSE(ApplyDeploymentOptions({}, 2, dangling).catalogue.has_value());
}

TEST(DeploymentTest, UiTypeDecidesTheViewMode) {
    // Going by these cases, only a leading "2" gives mode 2, so "21" gives 2 and "12" gives 1;
    // every other value gives 1.
    const std::pair<const char*, int> values[] = {{"1", 1}, {"2", 2}, {"21", 2}, {"12", 1},
                                                  {"", 1},  {"3", 1}, {"x", 1},  {"二", 1}};
    for (auto [value, mode] : values) {
        EXPECT_EQ(DownloadModeFromUiType(value), mode) << value;
    }
    testing::TempDir dir;
    const std::string config = dir.file("config.ini");
    catalogue::IniFile ini;
    EXPECT_EQ(ReadDownloadMode(ini, config), 1);  // no file
    // The section and key match without regard to case, spaces and quotes are dropped, and "2x"
    // still counts as 2. A key outside [Config], or one that comes before it, is not read.
    const std::pair<const char*, int> files[] = {
        {"[Config]\nUIType=2\n", 2}, {"[config]\n uitype = 2x\n", 2}, {"[Config]\nUIType=\"2\"\n", 2},
        {"[Other]\nUIType=2\n", 1},  {"[Config]\nMode=2\n", 1},       {"UIType=2\n[Config]\n", 1},
        {"[Config]\nUIType=1\n", 1},
    };
    for (auto [content, mode] : files) {
        writeFile(config, content);
        EXPECT_EQ(ReadDownloadMode(ini, config), mode) << content;
    }
}

}  // namespace
}  // namespace ovelin::runtime
