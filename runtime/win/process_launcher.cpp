#include "runtime/process_launcher.h"

#include <windows.h>

#include <string>

#include "platform/win/program_signature.h"
#include "platform/win/shell_open.h"

namespace ovelin::runtime {

namespace {

// The shell's refusal in the words a user reads beside the path.
std::string shellFailure(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "文件或文件夹不存在";
        case ERROR_NO_ASSOCIATION:
            return "没有可以打开它的程序";
        case ERROR_ACCESS_DENIED:
            return "没有打开它的权限";
        default:
            return "系统无法打开它(错误 " + std::to_string(error) + ")";
    }
}

}  // namespace

// The shell opens it as a double click in Explorer does; its verdict is known when the call
// returns, so nothing stays pending.
bool ProcessLauncher::openThePlatformWay(const std::string& path) {
    const unsigned long error = platform::win::OpenWithShell(path);
    if (error != 0 && m_failed) m_failed(path, shellFailure(error));
    return true;
}

download::ProgramSignature ProcessLauncher::signatureOf(const std::string& path) const {
    const platform::win::SignatureCheck check = platform::win::VerifyProgramSignature(path);
    switch (check.verdict) {
        case platform::win::TrustVerdict::Trusted:
            return {download::SignatureState::Valid, check.signer};
        case platform::win::TrustVerdict::Untrusted:
            return {download::SignatureState::Invalid, check.signer};
        case platform::win::TrustVerdict::NoSignature:
            break;
    }
    return {download::SignatureState::Unsigned, {}};
}

}  // namespace ovelin::runtime
