#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class LinuxFileSystemTest : public ::testing::Test {
  protected:
    testing::TempDir m_dir;
    LinuxFileSystem m_fs;
};

TEST_F(LinuxFileSystemTest, CreateNewFileNeverOpensWhatIsThere) {
    const std::string file = m_dir.file("TEMP.log");
    std::ofstream(file, std::ios::binary) << "keep";
    EXPECT_FALSE(m_fs.createNewFile(file));
    EXPECT_EQ(m_fs.readFile(file), "keep");

    // A dangling symbolic link is not followed: its target is not created.
    fs::create_symlink(m_dir.file("target"), m_dir.file("link"));
    EXPECT_FALSE(m_fs.createNewFile(m_dir.file("link")));
    EXPECT_FALSE(fs::exists(m_dir.file("target")));

    EXPECT_TRUE(m_fs.createNewFile(m_dir.file("new")));
    EXPECT_EQ(m_fs.fileSize(m_dir.file("new")), 0u);
    EXPECT_FALSE(m_fs.createNewFile(m_dir.file("missing/new")));
}

TEST_F(LinuxFileSystemTest, FilesAndFolders) {
    const std::string folder = m_dir.file("folder");
    EXPECT_TRUE(m_fs.createDirectory(folder));
    EXPECT_FALSE(m_fs.createDirectory(folder));
    EXPECT_TRUE(m_fs.isDirectory(folder));
    EXPECT_TRUE(m_fs.exists(folder));
    EXPECT_FALSE(m_fs.removeFile(folder));  // folders are not removed as files
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(m_fs.fileSize(folder).has_value());
    EXPECT_FALSE(m_fs.readFile(folder).has_value());

    const std::string file = m_dir.file("data.bin");
    const std::string bytes = "a\0b\xff"s;
    EXPECT_TRUE(m_fs.writeFile(file, bytes));
    EXPECT_TRUE(m_fs.writeFile(file, bytes + bytes));
    EXPECT_EQ(m_fs.readFile(file), bytes + bytes);
    EXPECT_EQ(m_fs.fileSize(file), 8u);
    EXPECT_FALSE(m_fs.isDirectory(file));
    EXPECT_TRUE(m_fs.removeFile(file));
    EXPECT_FALSE(m_fs.exists(file));
    EXPECT_FALSE(m_fs.readFile(file).has_value());
    EXPECT_FALSE(m_fs.writeFile(m_dir.file("missing/x"), "x"));
}

TEST_F(LinuxFileSystemTest, PathWithZeroByteIsRefused) {
    // The system calls would act on the text before the zero byte.
    const std::string cut = m_dir.path() + "\0/elsewhere"s;
    EXPECT_FALSE(m_fs.isDirectory(cut));
    EXPECT_FALSE(m_fs.exists(cut));
    EXPECT_FALSE(m_fs.createNewFile(m_dir.file("x") + "\0y"s));
    EXPECT_FALSE(fs::exists(m_dir.file("x")));
    EXPECT_FALSE(m_fs.writeFile(m_dir.file("w") + "\0y"s, "data"));
    EXPECT_FALSE(fs::exists(m_dir.file("w")));
    EXPECT_FALSE(m_fs.createDirectory(m_dir.file("d") + "\0y"s));
    EXPECT_EQ(m_fs.qualify("/a\0b"s), "");
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A whole-file write keeps the mode of the file it replaces, whatever the umask, and gives a new
// file the access it is asked for.
TEST_F(LinuxFileSystemTest, AWholeFileWriteKeepsTheModeOfWhatItReplaces) {
    struct Case {
        const char* name;
        std::optional<mode_t> before;  // the file's mode before the write; none: no file yet
        NewFileAccess access;
        mode_t after;
    };
    const mode_t umask = ::umask(022);
    const Case cases[] = {
        {"private file stays private", 0600, NewFileAccess::Shared, 0600},
        {"readable file stays readable", 0644, NewFileAccess::Private, 0644},
        {"program stays a program", 0755, NewFileAccess::Private, 0755},
        {"new private file", std::nullopt, NewFileAccess::Private, 0600},
        {"new program", std::nullopt, NewFileAccess::PrivateProgram, 0700},
        {"new shared file follows the umask", std::nullopt, NewFileAccess::Shared, 0644},
    };
    for (const Case& c : cases) {
        const std::string file = m_dir.file(c.name);
        if (c.before) {
            std::ofstream(file) << "old";
            fs::permissions(file, static_cast<fs::perms>(*c.before));
        }
        EXPECT_TRUE(m_fs.writeFile(file, "new", c.access)) << c.name;
        EXPECT_EQ(m_fs.readFile(file), "new") << c.name;
        EXPECT_EQ(modeOf(file), c.after) << c.name;
    }
    // A umask that takes everything still leaves a private file its owner's.
    ::umask(0777);
    EXPECT_TRUE(m_fs.writeFile(m_dir.file("under a strict umask"), "x", NewFileAccess::Private));
    ::umask(umask);
    EXPECT_EQ(modeOf(m_dir.file("under a strict umask")), 0600u);
}

// Two writers (threads here; processes name their files by their ids) replace the same file at
// once while it is read: every write succeeds, every read sees one writer's whole bytes, and no
// new file is left beside it. A shared temporary name would mix the writers' bytes or lose a file.
TEST_F(LinuxFileSystemTest, WritersOfOneFileNeverMixAndLeaveNothingBehind) {
    const std::string file = m_dir.file("state.json");
    const std::vector<std::string> contents = {std::string(200000, 'a'), std::string(100000, 'b'), "c"};
    ASSERT_TRUE(m_fs.writeFile(file, contents[0]));
    std::atomic<int> writing{static_cast<int>(contents.size())};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (const std::string& bytes : contents) {
        writers.emplace_back([&, bytes] {
            for (int i = 0; i < 50; ++i) {
                if (!m_fs.writeFile(file, bytes)) ++failed;
            }
            --writing;
        });
    }
    std::set<std::string> seen;
    while (writing > 0) {
        const std::optional<std::string> read = m_fs.readFile(file);
        ASSERT_TRUE(read.has_value());
        ASSERT_TRUE(std::find(contents.begin(), contents.end(), *read) != contents.end())
            << "a mix of " << read->size() << " bytes";
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(namesIn(m_dir.path()), std::vector<std::string>{"state.json"});
}

TEST_F(LinuxFileSystemTest, AWholeFileWriteReplacesALinkButNeverAFolder) {
    const std::string folder = m_dir.file("folder");
    fs::create_directories(folder + "/inside");
    EXPECT_FALSE(m_fs.writeFile(folder, "x"));
    EXPECT_TRUE(fs::is_directory(folder + "/inside"));

    // The link itself is replaced; what it pointed at stays as it was.
    const std::string target = m_dir.file("elsewhere");
    std::ofstream(target) << "keep";
    fs::create_symlink(target, m_dir.file("link"));
    EXPECT_TRUE(m_fs.writeFile(m_dir.file("link"), "new", NewFileAccess::Private));
    EXPECT_FALSE(fs::is_symlink(m_dir.file("link")));
    EXPECT_EQ(m_fs.readFile(m_dir.file("link")), "new");
    EXPECT_EQ(m_fs.readFile(target), "keep");
    EXPECT_EQ(modeOf(m_dir.file("link")), 0600u);
}

TEST(TemporaryNameBeside, LiesInTheSameFolderAndIsShort) {
    const std::string longName(250, 'x');
    EXPECT_EQ(TemporaryNameBeside("/a/b/" + longName, 42, 7), "/a/b/.ovelin-42-7.tmp");
    EXPECT_EQ(TemporaryNameBeside("C:\\Users\\u\\dir.dll", 42, 8), "C:\\Users\\u\\.ovelin-42-8.tmp");
    EXPECT_EQ(TemporaryNameBeside("relative.txt", 1, 0), ".ovelin-1-0.tmp");
    EXPECT_NE(TemporaryNameBeside("/a/f", 42, 7), TemporaryNameBeside("/a/f", 43, 7));
}

// The origin mark records the address without its user information and stops at a control byte;
// Windows gets it as the Internet zone's stream text.
TEST(OriginAddress, RecordsNoSecretAndOneLine) {
    const struct {
        const char* address;
        const char* recorded;
    } cases[] = {
        {"https://example.org/a.iso", "https://example.org/a.iso"},
        {"https://user:secret@example.org/a.iso?x=1@2", "https://example.org/a.iso?x=1@2"},
        {"ftp://anonymous@ftp.example.org/pub/a.iso", "ftp://ftp.example.org/pub/a.iso"},
        {"http://h/a\r\nZoneId=0", "http://h/a"},
        {"http://a@b@h:8080#frag@x", "http://h:8080#frag@x"},
        {"no scheme@all", "no scheme@all"},
    };
    for (const auto& c : cases) EXPECT_EQ(OriginAddress(c.address), c.recorded) << c.address;
    EXPECT_EQ(ZoneIdentifierText("https://u:p@h/f.exe"), "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://h/f.exe\r\n");
}

// On Linux the mark is freedesktop's extended attribute, which file managers show as the origin.
TEST_F(LinuxFileSystemTest, AFileIsMarkedWithItsOrigin) {
    const std::string file = m_dir.file("image.iso");
    std::ofstream(file) << "x";
    if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        GTEST_SKIP() << "the test folder's file system keeps no user extended attributes";
    }
    ASSERT_TRUE(m_fs.markOrigin(file, "https://user:pw@example.org/image.iso"));
    char value[256] = {};
    const ssize_t size = ::getxattr(file.c_str(), "user.xdg.origin.url", value, sizeof value);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), "https://example.org/image.iso");
    EXPECT_FALSE(m_fs.markOrigin(m_dir.file("missing"), "https://example.org/x"));
}

// replaceFile: a file (or link) takes the place of a file; a folder moves only where nothing is.
TEST_F(LinuxFileSystemTest, ReplaceFileNeverReplacesAFolder) {
    struct Case {
        const char* name;
        bool fromFolder;
        const char* existing;  // what is at `to` first: "", "file" or "folder"
        bool moved;
    };
    const Case cases[] = {
        {"file over file", false, "file", true},      {"file to nothing", false, "", true},
        {"file over folder", false, "folder", false}, {"folder to nothing", true, "", true},
        {"folder over file", true, "file", false},    {"folder over empty folder", true, "folder", false},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const std::string from = dir.file("from");
        const std::string to = dir.file("to");
        if (c.fromFolder) {
            fs::create_directories(from + "/inside");
        } else {
            std::ofstream(from) << "from";
        }
        if (std::string_view(c.existing) == "file") std::ofstream(to) << "to";
        if (std::string_view(c.existing) == "folder") fs::create_directory(to);
        EXPECT_EQ(m_fs.replaceFile(from, to), c.moved) << c.name;
        EXPECT_EQ(fs::exists(from), !c.moved) << c.name;
        if (c.moved && !c.fromFolder) {
            EXPECT_EQ(m_fs.readFile(to), "from") << c.name;
        }
        if (c.moved && c.fromFolder) {
            EXPECT_TRUE(fs::is_directory(to + "/inside")) << c.name;
        }
    }
    EXPECT_FALSE(m_fs.replaceFile(m_dir.file("missing"), m_dir.file("to")));
}

struct DownloadFolderCase {
    const char* name;
    const char* xdgDownloadDir;
    const char* userDirsLine;  // written to user-dirs.dirs when not null
    const char* expected;      // "~" stands for the home folder
};

class UserDownloadFolder : public ::testing::TestWithParam<DownloadFolderCase> {};

TEST_P(UserDownloadFolder, FollowsTheXdgRules) {
    const DownloadFolderCase& c = GetParam();
    testing::TempDir home;
    const std::string config = home.path() + "/.config";
    fs::create_directories(config);
    if (c.userDirsLine != nullptr) {
        std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  << c.userDirsLine << "\n";
    }
    std::string expected = c.expected;
    if (expected.starts_with('~')) expected = home.path() + expected.substr(1);
    EXPECT_EQ(LinuxFileSystem::userDownloadFolderFrom(c.xdgDownloadDir, nullptr, home.path().c_str()),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDownloadFolder,
    ::testing::Values(
        DownloadFolderCase{"EnvironmentWins", "/data/dl/", "XDG_DOWNLOAD_DIR=\"$HOME/Other\"", "/data/dl"},
        DownloadFolderCase{"RelativeEnvironmentIgnored", "dl", nullptr, "~/Downloads"},
        DownloadFolderCase{"UserDirsBelowHome", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/下载\"", "~/下载"},
        DownloadFolderCase{"UserDirsAbsolute", nullptr, "  XDG_DOWNLOAD_DIR=\"/srv/files/\"", "/srv/files"},
        DownloadFolderCase{"UserDirsHomeItself", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/\"", "~"},
        DownloadFolderCase{"CommentedLineIgnored", nullptr, "#XDG_DOWNLOAD_DIR=\"/srv\"", "~/Downloads"},
        DownloadFolderCase{"RelativeValueIgnored", nullptr, "XDG_DOWNLOAD_DIR=\"Downloads2\"", "~/Downloads"},
        DownloadFolderCase{"OtherVariableIgnored", nullptr, "XDG_DOWNLOAD_DIRX=\"$HOME/x\"", "~/Downloads"},
        DownloadFolderCase{"NoFile", nullptr, nullptr, "~/Downloads"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDownloadFolderConfigHome, ConfigHomeIsHonoured) {
    testing::TempDir home;
    testing::TempDir config;
    std::ofstream(config.file("user-dirs.dirs")) << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
    EXPECT_EQ(LinuxFileSystem::userDownloadFolderFrom(nullptr, config.path().c_str(), home.path().c_str()),
              home.path() + "/Fetched");
}

TEST(FakeFileSystem, WindowsRules) {
    FakeFileSystem fs;
    EXPECT_FALSE(fs.isDirectory("E:\\"));
    EXPECT_FALSE(fs.createDirectory("E:\\OSDownload"));
    fs.addDrive('e');
    EXPECT_TRUE(fs.isDirectory("E:\\"));
    EXPECT_TRUE(fs.createDirectory("E:\\OSDownload"));
    EXPECT_TRUE(fs.isDirectory("e:\\osdownload\\"));
    EXPECT_TRUE(fs.isDirectory("E:\\\\OSDownload"));
    EXPECT_FALSE(fs.createDirectory("e:\\OSDOWNLOAD"));
    EXPECT_FALSE(fs.createDirectory("E:\\a\\b"));  // one level only

    EXPECT_TRUE(fs.createNewFile("E:\\TEMP.log"));
    EXPECT_FALSE(fs.createNewFile("e:\\temp.LOG"));
    EXPECT_TRUE(fs.removeFile("E:\\TEMP.log"));
    EXPECT_FALSE(fs.removeFile("E:\\OSDownload"));

    fs.setRootWritable('E', false);
    EXPECT_FALSE(fs.createNewFile("E:\\TEMP.log"));
    EXPECT_FALSE(fs.createDirectory("E:\\Other"));
    EXPECT_TRUE(fs.createNewFile("E:\\OSDownload\\inner.txt"));  // only the root refuses

    EXPECT_FALSE(fs.isDirectory("\\\\server\\share"));
    EXPECT_FALSE(fs.isDirectory(""));
}

TEST(FakeFileSystem, ReplaceFileMovesAFolderWithWhatItHolds) {
    FakeFileSystem fs;
    fs.addDrive('C');
    ASSERT_TRUE(fs.createDirectory("C:\\Data"));
    ASSERT_TRUE(fs.createDirectory("C:\\Data\\history.jsonl"));
    ASSERT_TRUE(fs.writeFile("C:\\Data\\history.jsonl\\inside", "x"));
    ASSERT_TRUE(fs.writeFile("C:\\Data\\history.jsonl-other", "y"));
    EXPECT_TRUE(fs.replaceFile("C:\\Data\\history.jsonl", "C:\\Data\\history.jsonl.bad"));
    EXPECT_FALSE(fs.exists("C:\\Data\\history.jsonl\\inside"));
    EXPECT_EQ(fs.readFile("C:\\Data\\history.jsonl.bad\\inside"), "x");
    EXPECT_EQ(fs.readFile("C:\\Data\\history.jsonl-other"), "y");
    EXPECT_FALSE(fs.replaceFile("C:\\Data\\history.jsonl.bad", "C:\\Data\\history.jsonl-other"));
    EXPECT_FALSE(fs.replaceFile("C:\\Data", "C:\\Data\\below"));
}

}  // namespace
}  // namespace ovelin::platform
