// Opening files and folders through the shell (ShellExecuteExW) under Wine, against Wine's real
// shell: a folder and a file of a known type are handed on, a missing path and a type nothing
// opens come back as their Windows error, never as a dialog.
// The known type is ".ini" (notepad in every Wine prefix); Wine's own setup gives ".txt" no type.
// What Wine cannot show: that Explorer or the program the type belongs to really shows the folder
// or file to a user (the programs the shell starts here have no desktop, and end with the test's
// prefix), nor the associations of a real Windows installation, nor Windows' answer for a type
// nothing opens (ERROR_NO_ASSOCIATION): Wine tries to run such a file as a program instead and
// answers ERROR_BAD_EXE_FORMAT.
#include "platform/win/shell_open.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win/win_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform::win {
namespace {

TEST(ShellOpen, HandsOnWhatItCanOpenAndTellsWhyNot) {
    testing::TempDir dir;
    WinFileSystem fs;
    ASSERT_TRUE(fs.createDirectory(dir.file("下载 😀")));
    ASSERT_TRUE(fs.writeFile(dir.file("设置.ini"), "[下载]\n"));
    ASSERT_TRUE(fs.writeFile(dir.file("image.ovelin-unknown"), "bytes"));
    struct Case {
        const char* what;
        std::string path;
        unsigned long error;
    };
    const Case cases[] = {
        {"a folder (a name outside code page 936 too)", dir.file("下载 😀"), ERROR_SUCCESS},
        {"a file of a known type", dir.file("设置.ini"), ERROR_SUCCESS},
        {"a missing file", dir.file("missing.txt"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenWithShell(c.path), c.error) << c.what;
    const unsigned long unknown = OpenWithShell(dir.file("image.ovelin-unknown"));
    EXPECT_TRUE(unknown == ERROR_NO_ASSOCIATION || unknown == ERROR_BAD_EXE_FORMAT)
        << "a type nothing opens: " << unknown;
}

}  // namespace
}  // namespace ovelin::platform::win
