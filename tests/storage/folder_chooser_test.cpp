#include "storage/folder_chooser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_volumes.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/registry.h"

namespace ovelin::storage {
namespace {

using platform::DriveType;
using Icon = FolderChooserUi::Icon;

// Binary gigabyte, used for the drive sizes given to addDrive below.
constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

// Arguments of one AskYesNo or ShowMessage call. The defaulted == lets whole vectors of recorded
// dialogs be compared in a single EXPECT_EQ.
struct Box {
    std::string text;
    std::string title;
    Icon icon;
    bool topMost;
    bool operator==(const Box&) const = default;
};

// Answers the dialogs from a script and records what was shown.
class ScriptedUi : public FolderChooserUi {
  public:
    // Records the title and returns the scripted path; an empty `chosen` is how the tests act out
    // cancelling the dialog.
    std::string BrowseForFolder(const std::string& title) override {
        browseTitles.push_back(title);
        return chosen;
    }
    // Every question gets the same scripted answer, so a test that needs No and then Yes must use
    // two calls to choose().
    bool AskYesNo(const std::string& text, const std::string& title, Icon icon, bool topMost) override {
        questions.push_back({text, title, icon, topMost});
        return answerYes;
    }
    void ShowMessage(const std::string& text, const std::string& title, Icon icon, bool topMost) override {
        messages.push_back({text, title, icon, topMost});
    }

    std::string chosen;
    bool answerYes = false;
    std::vector<std::string> browseTitles;
    std::vector<Box> questions;
    std::vector<Box> messages;
};

// Exact text, title, icon and top-most flag the chooser must use when the picked folder is on a
// removable drive.
const Box kRemovableQuestion{
    "您选择将镜像保存到U盘,是否确认选择？\r\n注意:部分低速劣质U盘可能导致下载缓慢/"
    "程序卡死无响应,不建议下载保存至U盘！",
    "提示", Icon::Exclamation, true};
// The refusal every unusable choice must produce, whether the drive is missing, is a network share
// or has a root that cannot be written.
const Box kNotWritable{"无法写入数据,请重新选择！", "提示", Icon::Error, true};
constexpr const char* kPrevious = "D:\\Previous";

class FolderChooserTest : public ::testing::Test {
  protected:
    FolderChooserTest() {
        // C is the only drive given the trailing true; it is the drive the WindowsDriveAccepted
        // and WindowsDriveChoiceSurvivesTheNextLoad cases choose.
        m_volumes.addDrive('C', DriveType::Fixed, "NTFS", 50 * GiB, true);
        m_volumes.addDrive('D', DriveType::Fixed, "NTFS", 100 * GiB);
        m_volumes.addDrive('E', DriveType::Fixed, "NTFS", 200 * GiB);
        m_volumes.addDrive('F', DriveType::Removable, "FAT32", 16 * GiB);
        m_volumes.addDrive('K', DriveType::Fixed, "NTFS", 100 * GiB);
        // Each volume also needs a root in the fake file system, or writability checks on it would
        // fail as if the drive were missing.
        for (char letter : {'C', 'D', 'E', 'F', 'K'}) m_fs.addDrive(letter);
        // K is a fixed NTFS drive like D, so only this line makes UnwritableRootRefused fail.
        m_fs.setRootWritable('K', false);
        // The previous folder is set both in memory and in the store, so a refused or cancelled
        // choice can be checked against kPrevious in both places.
        m_folder.set(kPrevious);
        m_settings.write("SOFTWARE\\VekKwu", "VekPath", kPrevious);
    }

    void choose(const std::string& chosen, bool answerYes = false) {
        m_ui.chosen = chosen;
        m_ui.answerYes = answerYes;
        m_chooser.ChooseDownloadDir();
    }
    // Reads through the combined key path, which tests that the chooser writes exactly key
    // "SOFTWARE\VekKwu", value "VekPath".
    std::string stored() const { return platform::ReadRegistryText(m_settings, "SOFTWARE\\VekKwu\\VekPath"); }

    platform::FakeVolumes m_volumes;
    platform::FakeFileSystem m_fs;
    platform::MemorySettingsStore m_settings;
    // Members are built in declaration order, and each later member takes references to earlier
    // ones, so this order must be kept.
    SettingsTable m_table{m_settings};
    DownloadFolder m_folder;
    ScriptedUi m_ui;
    DownloadLocation m_location{m_volumes, m_fs, m_table};
    FolderChooser m_chooser{m_volumes, m_location, m_table, m_folder, m_ui};
};

struct ChoiceCase {
    const char* name;
    std::string chosen;
    bool answerYes;
    bool asked;            // the removable question was shown
    bool refused;          // "无法写入数据" was shown
    std::string expected;  // the folder afterwards (stored the same)
};

class FolderChoiceTable : public FolderChooserTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FolderChoiceTable, DecidesAndStoresAsChosen) {
    const ChoiceCase& c = GetParam();
    choose(c.chosen, c.answerYes);

    // Each choice opens the browse dialog exactly once, whatever happens next.
    EXPECT_EQ(m_ui.browseTitles, std::vector<std::string>{"请选择保存目录:"});
    EXPECT_EQ(m_ui.questions, c.asked ? std::vector<Box>{kRemovableQuestion} : std::vector<Box>{});
    EXPECT_EQ(m_ui.messages, c.refused ? std::vector<Box>{kNotWritable} : std::vector<Box>{});
    EXPECT_EQ(m_folder.get(), c.expected);
    EXPECT_EQ(stored(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderChoiceTable,
    ::testing::Values(ChoiceCase{"FixedDriveTakenAsIs", "D:\\Images", false, false, false, "D:\\Images"},
                      ChoiceCase{"NotQualified", "D:\\a\\..\\b", false, false, false, "D:\\a\\..\\b"},
                      ChoiceCase{"RootKeepsItsSeparator", "E:\\", false, false, false, "E:\\"},
                      ChoiceCase{"WindowsDriveAccepted", "C:\\Data", false, false, false, "C:\\Data"},
                      ChoiceCase{"CancelChangesNothing", "", false, false, false, kPrevious},
                      ChoiceCase{"RemovableAnsweredNo", "F:\\ISO", false, true, false, kPrevious},
                      ChoiceCase{"RemovableAnsweredYes", "F:\\ISO", true, true, false, "F:\\ISO"},
                      ChoiceCase{"UnwritableRootRefused", "K:\\ISO", false, false, true, kPrevious},
                      ChoiceCase{"NetworkFolderRefusedWithoutQuestion", "\\\\server\\share", false, false,
                                 true, kPrevious},
                      ChoiceCase{"MissingDriveRefused", "Q:\\ISO", false, false, true, kPrevious}),
    [](const auto& info) { return std::string(info.param.name); });

// The removable question comes before the writability check, so a Yes can still end in the
// refusal, with the folder unchanged.
TEST_F(FolderChooserTest, RemovableRootThatCannotBeWrittenIsAskedThenRefused) {
    m_fs.setRootWritable('F', false);
    choose("F:\\", true);
    EXPECT_EQ(m_ui.questions.size(), 1u);
    EXPECT_EQ(m_ui.messages, std::vector<Box>{kNotWritable});
    EXPECT_EQ(m_folder.get(), kPrevious);
}

// Checking that D's root is writable must leave an existing file named TEMP.log in that root with
// its content.
TEST_F(FolderChooserTest, TempLogInTheRootSurvivesTheChoice) {
    m_fs.writeFile("D:\\TEMP.log", "mine");
    choose("D:\\Images");
    EXPECT_EQ(m_folder.get(), "D:\\Images");
    EXPECT_EQ(m_fs.readFile("D:\\TEMP.log"), "mine");
}

// The in-memory folder changes even when the store refuses the write, and that failure is not
// reported through a dialog.
TEST_F(FolderChooserTest, FailedStoreStillChangesTheFolder) {
    m_settings.setWritable(false);
    choose("E:\\Images");
    EXPECT_EQ(m_folder.get(), "E:\\Images");
    EXPECT_EQ(stored(), kPrevious);
    EXPECT_TRUE(m_ui.messages.empty());
}

// A FAT32 stick accepted with Yes is kept for now, but the next ResolveDownloadDir replaces it
// with E:\OSDownload and writes that back.
TEST_F(FolderChooserTest, Fat32StickIsReplacedAtTheNextLoad) {
    choose("F:\\ISO", true);
    ASSERT_EQ(m_folder.get(), "F:\\ISO");
    EXPECT_EQ(m_location.ResolveDownloadDir(m_folder), "E:\\OSDownload");
    EXPECT_EQ(stored(), "E:\\OSDownload");
}

// Unlike the stick, a folder on C is kept as chosen when it is resolved again, and it stays in the
// store.
TEST_F(FolderChooserTest, WindowsDriveChoiceSurvivesTheNextLoad) {
    choose("C:\\Data");
    EXPECT_EQ(m_location.ResolveDownloadDir(m_folder), "C:\\Data");
    EXPECT_EQ(stored(), "C:\\Data");
}

}  // namespace
}  // namespace ovelin::storage
