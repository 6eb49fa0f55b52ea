// Real folders of the test's own Wine prefix through the wide calls: names outside code page 936,
// paths longer than 260 characters, the replacing write.
// What Wine cannot show: NTFS permissions (a folder that refuses the user).
#include "platform/win/win_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "platform/win/wide_text.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

class WinFileSystemTest : public ::testing::Test {
  protected:
    testing::TempDir m_dir;
    WinFileSystem m_fs;
};

TEST_F(WinFileSystemTest, FilesAndFolders) {
    EXPECT_EQ(m_fs.separator(), '\\');
    const std::string folder = m_dir.file("folder");
    EXPECT_FALSE(m_fs.isDirectory(folder));
    ASSERT_TRUE(m_fs.createDirectory(folder));
    EXPECT_FALSE(m_fs.createDirectory(folder));
    EXPECT_TRUE(m_fs.isDirectory(folder));
    EXPECT_EQ(m_fs.fileSize(folder), std::nullopt);
    EXPECT_EQ(m_fs.readFile(folder), std::nullopt);

    const std::string file = folder + "\\a.bin";
    ASSERT_TRUE(m_fs.createNewFile(file));
    EXPECT_FALSE(m_fs.createNewFile(file));  // never opens one that is there
    EXPECT_EQ(m_fs.fileSize(file), 0u);
    const std::string bytes("a\0b\r\n\xFF", 6);
    ASSERT_TRUE(m_fs.writeFile(file, bytes));
    EXPECT_EQ(m_fs.readFile(file), bytes);
    EXPECT_EQ(m_fs.fileSize(file), 6u);
    ASSERT_TRUE(m_fs.writeFile(file, "new"));  // replaced whole
    EXPECT_EQ(m_fs.readFile(file), "new");
    EXPECT_TRUE(m_fs.exists(folder + "/a.bin"));  // '/' works as well
    ASSERT_TRUE(m_fs.removeFile(file));
    EXPECT_FALSE(m_fs.exists(file));
    EXPECT_FALSE(m_fs.removeFile(file));
    EXPECT_EQ(m_fs.readFile(file), std::nullopt);
    // Nothing but the folder is left: no temporary file of the replacing writes.
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileW((std::wstring(folder.begin(), folder.end()) + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int entries = 0;
    do ++entries;
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_EQ(entries, 2);  // "." and ".."
    EXPECT_FALSE(m_fs.writeFile(m_dir.file("missing\\x.bin"), "x"));
    EXPECT_FALSE(m_fs.exists(std::string("C:\\windows\0x", 12)));
    EXPECT_FALSE(m_fs.createDirectory(""));
}

// A file another program holds open without letting it be replaced (as a running program holds
// its executable): the write fails, the old bytes stay, and no new file is left beside it.
// Not shown under Wine: that a replaced file keeps its security descriptor (ReplaceFileW).
TEST_F(WinFileSystemTest, AFileHeldOpenStaysAsItIs) {
    const std::string file = m_dir.file("KwuAria2c.exe");
    ASSERT_TRUE(m_fs.writeFile(file, "old"));
    const std::wstring wide(file.begin(), file.end());
    const HANDLE held = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(m_fs.writeFile(file, "new"));
    ::CloseHandle(held);
    EXPECT_EQ(m_fs.readFile(file), "old");
    EXPECT_TRUE(m_fs.writeFile(file, "new"));
    EXPECT_EQ(m_fs.readFile(file), "new");
    WIN32_FIND_DATAW found{};
    const std::wstring folder(m_dir.path().begin(), m_dir.path().end());
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    do names.push_back(win::Narrow(found.cFileName));
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "KwuAria2c.exe"}));
}

// replaceFile moves a file over a file and a folder where nothing is, never over a folder.
TEST_F(WinFileSystemTest, ReplaceFileNeverReplacesAFolder) {
    ASSERT_TRUE(m_fs.writeFile(m_dir.file("a"), "a"));
    ASSERT_TRUE(m_fs.writeFile(m_dir.file("b"), "b"));
    EXPECT_TRUE(m_fs.replaceFile(m_dir.file("a"), m_dir.file("b")));
    EXPECT_EQ(m_fs.readFile(m_dir.file("b")), "a");
    EXPECT_FALSE(m_fs.exists(m_dir.file("a")));
    ASSERT_TRUE(m_fs.createDirectory(m_dir.file("folder")));
    EXPECT_FALSE(m_fs.replaceFile(m_dir.file("b"), m_dir.file("folder")));
    EXPECT_FALSE(m_fs.replaceFile(m_dir.file("folder"), m_dir.file("b")));
    EXPECT_TRUE(m_fs.replaceFile(m_dir.file("folder"), m_dir.file("folder.bad")));
    EXPECT_TRUE(m_fs.isDirectory(m_dir.file("folder.bad")));
}

TEST_F(WinFileSystemTest, NamesOutsideCodePage936) {
    // Korean, an emoji (a surrogate pair) and Chinese: UTF-8 inside, UTF-16 in the calls.
    const std::string name = m_dir.file("한국어 😀 软件");
    ASSERT_TRUE(m_fs.createDirectory(name));
    EXPECT_TRUE(m_fs.isDirectory(name));
    ASSERT_TRUE(m_fs.writeFile(name + "\\файл.txt", "x"));
    EXPECT_EQ(m_fs.readFile(name + "\\файл.txt"), "x");
    EXPECT_EQ(m_fs.qualify(name + "\\.\\файл.txt"), name + "\\файл.txt");
    // The 8-bit (code page 936) form of such a name loses those characters as on Linux: "?".
    EXPECT_EQ(Utf16ToText(u"한😀软"), "??\xC8\xED");
    EXPECT_EQ(TextToUtf16(Utf16ToText(u"E:\\软件下载")), u"E:\\软件下载");
}

TEST_F(WinFileSystemTest, PathsLongerThan260Characters) {
    std::string path = m_dir.path();
    for (int level = 0; path.size() <= 400; ++level) {
        path += "\\" + std::string(40, static_cast<char>('a' + level));
        ASSERT_TRUE(m_fs.createDirectory(path)) << path.size();
    }
    EXPECT_TRUE(m_fs.isDirectory(path));
    const std::string file = path + "\\deep.bin";
    ASSERT_TRUE(m_fs.createNewFile(file));
    ASSERT_TRUE(m_fs.writeFile(file, "deep"));
    EXPECT_EQ(m_fs.readFile(file), "deep");
    EXPECT_EQ(m_fs.fileSize(file), 4u);
    // "." and ".." are resolved before the long form is used.
    EXPECT_TRUE(m_fs.exists(path + "\\.\\..\\" + path.substr(path.rfind('\\') + 1) + "\\deep.bin"));
    EXPECT_TRUE(m_fs.removeFile(file));
    EXPECT_FALSE(m_fs.exists(file));
    // Qualifying gives nothing for such a path, as the classic call does.
    EXPECT_EQ(m_fs.qualify(path), "");
}

// A downloaded file carries the Internet zone's stream, as a browser's download does, where the
// volume keeps named streams: the stream reads back. Where it does not (FAT drives; Wine's folders,
// which would take "setup.exe:Zone.Identifier" as a file name of its own) the mark is left out.
// Either way the folder lists the file alone. Under Wine only the second case shows; what the
// system's checks make of the mark only Windows shows.
TEST_F(WinFileSystemTest, ADownloadIsMarkedWithTheInternetZoneWhereStreamsAreKept) {
    const std::string file = m_dir.file("setup.exe");
    ASSERT_TRUE(m_fs.writeFile(file, "MZ"));
    const std::string address = "https://user:pw@example.org/setup.exe";
    if (m_fs.markOrigin(file, address)) {
        EXPECT_EQ(m_fs.readFile(file + ":Zone.Identifier"), ZoneIdentifierText(address));
    }
    EXPECT_EQ(m_fs.readFile(file), std::string("MZ"));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((win::FilePath(m_dir.path()) + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_EQ(names, std::vector<std::wstring>{L"setup.exe"});
}

TEST_F(WinFileSystemTest, Qualify) {
    ASSERT_TRUE(::SetCurrentDirectoryW(L"C:\\windows"));
    EXPECT_EQ(m_fs.qualify("Temp\\..\\system32"), "C:\\windows\\system32");
    EXPECT_EQ(m_fs.qualify("\\x"), "C:\\x");
    EXPECT_EQ(m_fs.qualify("c:/a/b/../c"), "c:\\a\\c");
    EXPECT_EQ(m_fs.qualify(""), "");
    EXPECT_FALSE(m_fs.userDownloadFolder().empty());
}

}  // namespace
}  // namespace ovelin::platform
