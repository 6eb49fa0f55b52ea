// The system's trust check of downloaded programs, under Wine: a program without a signature and a
// file that is no program say "no signature". What Wine cannot show: a trusted signature (its
// root store trusts no test certificate we could sign with), and revocation.
#include "platform/win/program_signature.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win/wide_text.h"
#include "platform/win/win_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform::win {
namespace {

TEST(ProgramSignature, UnsignedProgramsAndOtherFilesHaveNone) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // This test program itself: a real, unsigned PE file.
    EXPECT_EQ(VerifyProgramSignature(Narrow(self)).verdict, TrustVerdict::NoSignature);

    testing::TempDir dir;
    WinFileSystem files;
    const std::string text = dir.file("notes.exe");
    ASSERT_TRUE(files.writeFile(text, "not a program"));
    const SignatureCheck check = VerifyProgramSignature(text);
    EXPECT_EQ(check.verdict, TrustVerdict::NoSignature);
    EXPECT_EQ(check.signer, "");
}

}  // namespace
}  // namespace ovelin::platform::win
