#pragma once

#include <string>
#include <string_view>

namespace ovelin::platform::win {

// The system's trust check of a file's Authenticode signature (WinVerifyTrust, no window, no
// revocation check over the network).
enum class TrustVerdict {
    Trusted,      // signed, and the chain ends in a trusted root
    NoSignature,  // no signature (or a file type that carries none)
    Untrusted,    // signed, but broken, expired, revoked or not trusted
};

struct SignatureCheck {
    TrustVerdict verdict = TrustVerdict::NoSignature;
    std::string signer;  // the signing certificate's display name (UTF-8), for any signature found
};

SignatureCheck VerifyProgramSignature(std::string_view path);

}  // namespace ovelin::platform::win
