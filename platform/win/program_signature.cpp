#include "platform/win/program_signature.h"

#include <windows.h>
// wintrust.h and softpub.h need windows.h first.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "platform/win/wide_text.h"

namespace ovelin::platform::win {
namespace {

// The leaf certificate's name from a verification's state.
std::string signerOf(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(state);
    if (provider == nullptr) return {};
    CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (signer == nullptr) return {};
    CRYPT_PROVIDER_CERT* certificate = ::WTHelperGetProvCertFromChain(signer, 0);
    if (certificate == nullptr || certificate->pCert == nullptr) return {};
    wchar_t name[256] = {};
    const DWORD length = ::CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr,
                                              name, static_cast<DWORD>(std::size(name)));
    return length > 1 ? Narrow(std::wstring_view(name, length - 1)) : std::string();
}

}  // namespace

SignatureCheck VerifyProgramSignature(std::string_view path) {
    const std::wstring file = FilePath(path);
    if (file.empty()) return {};
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // No network fetches: the check answers from what the machine has.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    SignatureCheck check;
    switch (static_cast<HRESULT>(status)) {
        case ERROR_SUCCESS:
            check.verdict = TrustVerdict::Trusted;
            break;
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN:
            check.verdict = TrustVerdict::NoSignature;
            break;
        default:
            check.verdict = TrustVerdict::Untrusted;
            break;
    }
    if (check.verdict != TrustVerdict::NoSignature && data.hWVTStateData != nullptr) {
        check.signer = signerOf(data.hWVTStateData);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return check;
}

}  // namespace ovelin::platform::win
