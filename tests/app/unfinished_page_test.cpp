/*
 * Tests the page that lists unfinished downloads after a restart, built from a real
 * unfinished-jobs file on disk, a Linux file system, scripted message boxes and callbacks set up
 * in makePage. SetUp writes partial and control files for two of the three jobs, stores the three
 * jobs, then edits the file so one target is recorded twice and reopens it. Each test builds the
 * page through makePage, selects a row through the table's model, and drives resume or discard.
 * The results are read from the cells, the button states, the callbacks, the files on disk and a
 * fresh read of the jobs file.
 */
#include "app/unfinished_page.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>

#include "app/message_box.h"
#include "download/aria2_command.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::app {
namespace {

namespace fs = std::filesystem;
using download::UnfinishedJob;
using download::UnfinishedReason;

// Records every text shown or asked. inform runs the closed callback at once, so code waiting for
// the box to close goes on in the same call. askYesNo returns answerYes, which is false until a
// test sets it.
class ScriptedMessages : public MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon, bool,
                std::function<void()> closed) override {
        told.push_back(text);
        if (closed) closed();
    }
    bool askYesNo(QWidget*, const std::string& text) override {
        asked.push_back(text);
        return answerYes;
    }
    std::vector<std::string> told;
    std::vector<std::string> asked;
    bool answerYes = false;
};

// aria2's control file (layout 1, big-endian) for an HTTP download of `total` bytes in pieces of
// `piece` bytes, of which the first `have` are there.
std::string controlFile(std::uint64_t total, std::uint32_t piece, int have) {
    // The bytes are built in order, each number written most significant byte first, as the layout
    // comments say.
    std::string bytes;
    auto put = [&](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(1, 2);      // version
    put(0, 4);      // extension
    put(0, 4);      // info hash length
    put(piece, 4);  // piece length
    put(total, 8);  // total length
    put(0, 8);      // upload length
    // For 8 MiB in 1 MiB pieces this is 8 pieces, so the bitfield is (8 + 7) / 8 = 1 byte; 4096
    // bytes in 1024-byte pieces gives 4 pieces and also 1 byte.
    const std::uint64_t pieces = (total + piece - 1) / piece;
    const std::uint64_t fieldLength = (pieces + 7) / 8;
    put(fieldLength, 4);
    std::string field(fieldLength, '\0');
    // Piece i sets bit 7 - (i % 8) of byte i / 8, so have = 2 gives the single byte 0xC0 and have
    // = 1 gives 0x80.
    for (int i = 0; i < have; ++i)
        field[static_cast<std::size_t>(i / 8)] |= static_cast<char>(0x80 >> (i % 8));
    bytes += field;
    put(0, 4);  // pieces in flight
    return bytes;
}

// Creates any missing parent folders and truncates an existing file, so SetUp can write into
// folders that do not exist yet.
void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Four remembered jobs as a user meets them after a restart: one to continue (its control file
// says 2 of 8 MiB are there), one whose entry left the catalogue, one whose folder is gone, and
// one target remembered twice.
class UnfinishedPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(m_image + ".part", std::string(1024, 'x'));
        // Two of eight 1 MiB pieces are marked present, which the page shows as "2.0 MB (25%)"
        // against a size of "8.0 MB"; the 1024-byte partial is not what it reads.
        writeFile(m_image + ".part.aria2", controlFile(8u << 20, 1u << 20, 2));
        writeFile(m_gone + ".part", "old");
        // One of four 1024-byte pieces gives "1.0 KB (25%)" of "4.0 KB". The Tool job gets no
        // files, and its folder is never created.
        writeFile(m_gone + ".part.aria2", controlFile(4096, 1024, 1));
        download::UnfinishedJobs writer(m_fs, m_file);
        // The file does not exist yet; the test needs open to give a false value before the puts.
        ASSERT_FALSE(writer.open());
        const std::vector<UnfinishedJob> jobs = {
            {"Image", "http://127.0.0.1/image.iso", m_image, m_image + ".part", "", UnfinishedReason::Paused,
             m_downloads},
            {"Gone", "http://127.0.0.1/gone.iso", m_gone, m_gone + ".part", "", UnfinishedReason::Interrupted,
             m_downloads},
            {"Tool", "http://127.0.0.1/tool.exe", m_dir.file("removed/tool.exe"),
             m_dir.file("removed/tool.exe.part"), "", UnfinishedReason::Cancelled, m_dir.file("removed")},
        };
        for (const UnfinishedJob& job : jobs) ASSERT_TRUE(writer.put(job));
        // A second record of the image's target, written by another copy of the program: the file
        // keeps both (put replaces only within one list).
        std::ifstream in(m_file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The text from the first "{" after "jobs" up to the next "}" is taken as the first stored
        // job, the image's, as the comment above says.
        const auto first = text.find("{", text.find("\"jobs\""));
        const auto end = text.find("}", first);
        // The copy and a comma go in before the original, so the list starts with two equal image
        // records.
        text.insert(first, text.substr(first, end - first + 1) + ",\n");
        writeFile(m_file, text);
        // m_jobs was built before the file existed; opening it now reads the edited file, with
        // four records.
        ASSERT_FALSE(m_jobs.open());
        ASSERT_EQ(m_jobs.jobs().size(), 4u) << text;
    }

    // Only Image and Tool are in the catalogue, so Gone cannot be resumed. The queue state is
    // empty for every target, and resume only records the target it is given.
    std::unique_ptr<UnfinishedPage> makePage() {
        UnfinishedPage::Setup setup;
        setup.catalogueEntries = [] { return std::unordered_set<std::string>{"Image", "Tool"}; };
        setup.queueState = [](const std::string&) { return QString(); };
        setup.resume = [this](const std::string& target) { m_resumed.push_back(target); };
        return std::make_unique<UnfinishedPage>(m_jobs, m_fs, m_messages, setup);
    }

    testing::TempDir m_dir;
    platform::LinuxFileSystem m_fs;
    std::string m_downloads = m_dir.file("downloads");
    std::string m_image = m_dir.file("downloads/image.iso");
    std::string m_gone = m_dir.file("downloads/gone.iso");
    std::string m_file = m_dir.file("work/unfinished.json");
    download::UnfinishedJobs m_jobs{m_fs, m_file};
    ScriptedMessages m_messages;
    std::vector<std::string> m_resumed;
};

TEST_F(UnfinishedPageTest, ListsEachTargetOnceWithWhatStandsInItsWay) {
    const auto page = makePage();
    // The two image records make one row, so four records give three rows.
    ASSERT_EQ(page->rowCount(), 3) << "two records of one target are one row";
    struct Row {
        const char* entry;
        QString done, size, status;
        bool canResume;
    };
    const Row rows[] = {
        {"Image", QStringLiteral("2.0 MB (25%)"), QStringLiteral("8.0 MB"), QString(), true},
        {"Gone", QStringLiteral("1.0 KB (25%)"), QStringLiteral("4.0 KB"), QStringLiteral("已不在目录中"),
         false},
        {"Tool", QStringLiteral("-"), QStringLiteral("未知"), QStringLiteral("目录不存在"), false},
    };
    // Column 0 holds the entry, 2 the done amount, 3 the size and 4 the status. Tool has no
    // control file, so its amount is "-" and its size unknown.
    for (int i = 0; i < 3; ++i) {
        const Row& expected = rows[i];
        EXPECT_EQ(page->cellText(i, 0), QString::fromUtf8(expected.entry)) << i;
        EXPECT_EQ(page->cellText(i, 2), expected.done) << expected.entry;
        EXPECT_EQ(page->cellText(i, 3), expected.size) << expected.entry;
        EXPECT_EQ(page->cellText(i, 4), expected.status) << expected.entry;
        // The button states follow the current row, so each row is selected before its buttons are
        // checked.
        page->table()->setCurrentIndex(page->table()->model()->index(i, 0));
        EXPECT_EQ(page->resumeButton()->isEnabled(), expected.canResume) << expected.entry;
        EXPECT_TRUE(page->discardButton()->isEnabled()) << expected.entry << ": every job can be given up";
    }
    EXPECT_EQ(page->cellText(0, 1), QString::fromStdString(m_downloads));

    page->table()->setCurrentIndex(page->table()->model()->index(0, 0));
    page->resumeCurrent();
    EXPECT_EQ(m_resumed, std::vector<std::string>{m_image});
    // Gone's row is selected; resumeCurrent must not call resume for it, so m_resumed keeps its
    // one target.
    page->table()->setCurrentIndex(page->table()->model()->index(1, 0));
    page->resumeCurrent();
    EXPECT_EQ(m_resumed.size(), 1u) << "an entry that left the catalogue cannot be continued";
}

// "放弃" asks first (否 answered: nothing changes), then deletes that job's partial, control file
// and record, and nothing of the other jobs.
TEST_F(UnfinishedPageTest, DiscardDeletesExactlyThatJobsFilesAndRecord) {
    const auto page = makePage();
    // The first discard is answered no, which is the default: the question is asked once, and the
    // files and rows stay.
    page->table()->setCurrentIndex(page->table()->model()->index(1, 0));
    page->discardCurrent();
    ASSERT_EQ(m_messages.asked.size(), 1u);
    EXPECT_TRUE(fs::exists(m_gone + ".part"));
    EXPECT_EQ(page->rowCount(), 3);

    m_messages.answerYes = true;
    page->discardCurrent();
    // After a yes, Gone's partial and control file are deleted, but the image's files are kept. No
    // message is shown.
    EXPECT_FALSE(fs::exists(m_gone + ".part"));
    EXPECT_FALSE(fs::exists(m_gone + ".part.aria2"));
    EXPECT_TRUE(fs::exists(m_image + ".part"));
    EXPECT_TRUE(fs::exists(m_image + ".part.aria2"));
    EXPECT_TRUE(m_messages.told.empty());
    ASSERT_EQ(page->rowCount(), 2);
    EXPECT_EQ(page->cellText(0, 0), QStringLiteral("Image"));
    EXPECT_EQ(page->cellText(1, 0), QStringLiteral("Tool"));

    // The file itself no longer holds the job, and still holds the others.
    download::UnfinishedJobs reread(m_fs, m_file);
    ASSERT_FALSE(reread.open());
    std::vector<std::string> targets;
    for (const UnfinishedJob& job : reread.jobs()) targets.push_back(job.targetPath);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), m_gone), 0);
    // At least one image record must remain, whether or not the duplicate was kept.
    EXPECT_GE(std::count(targets.begin(), targets.end(), m_image), 1);
}

}  // namespace
}  // namespace ovelin::app
