/*
 * Tests how a parameter string is split into arguments and how LaunchDownloaded decides between
 * starting a program and opening a file. A recording launcher replaces the platform: it treats
 * paths ending in .run as executable and records each start or open instead of performing it.
 */
#include "download/launcher.h"

#include <gtest/gtest.h>

namespace ovelin::download {
namespace {

TEST(SplitArguments, BlanksSeparateQuotesGroupNothingExpands) {
    // Blanks alone give no argument, but a quoted empty string gives one empty argument. Quotes
    // inside a word join it with its neighbours, so a"b c"d becomes the single argument ab cd.
    // Shell characters stay literal.
    const struct {
        const char* parameter;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"/S", {"/S"}},
        {" /S  /D=x ", {"/S", "/D=x"}},
        {"--dir \"C:\\Program Files\\x\" -q", {"--dir", "C:\\Program Files\\x", "-q"}},
        {"\"\"", {""}},
        {"$(rm -rf ~) `id` ; x | y", {"$(rm", "-rf", "~)", "`id`", ";", "x", "|", "y"}},
        {"a\"b c\"d", {"ab cd"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitArguments(c.parameter), c.arguments) << c.parameter;
    }
}

class RecordingLauncher : public Launcher {
  public:
    bool isExecutable(const std::string& path) const override { return path.ends_with(".run"); }
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override {
        started.emplace_back(program, arguments);
        return false;
    }
    bool openWithDefaultApplication(const std::string& path) override {
        opened.push_back(path);
        return false;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    std::vector<std::string> opened;
};

TEST(LaunchDownloaded, ProgramsRunWithArgumentsOtherFilesOpen) {
    RecordingLauncher launcher;
    LaunchDownloaded(launcher, "/d/setup.run", "/S \"/D=a b\"");
    LaunchDownloaded(launcher, "/d/win.iso", "/S");
    // win.iso is not executable under this launcher, so it is opened. Only setup.run is started,
    // and its quoted /D=a b stays one argument.
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, "/d/setup.run");
    EXPECT_EQ(launcher.started[0].second, (std::vector<std::string>{"/S", "/D=a b"}));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"/d/win.iso"});
}

}  // namespace
}  // namespace ovelin::download
