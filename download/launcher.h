#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovelin::download {

// What the platform's own check of a program's signature says (Windows: Authenticode).
enum class SignatureState {
    NotApplicable,  // not a program, or a platform that does not sign programs
    Valid,          // signed, and the signature is trusted
    Unsigned,       // a program without a signature
    Invalid,        // signed, but the signature is broken, expired, revoked or untrusted
};

struct ProgramSignature {
    SignatureState state = SignatureState::NotApplicable;
    std::string publisher;  // the signer's name, for a valid signature
};

// Starting programs and opening files, provided by the application.
class Launcher {
  public:
    virtual ~Launcher() = default;
    // The file may be run as a program (on Linux: it has the execute bit).
    virtual bool isExecutable(const std::string& path) const = 0;
    // Starts a detached program with its arguments, without a shell; false when it cannot start.
    virtual bool startDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Hands a file to the desktop's default application for its type; false when that fails.
    virtual bool openWithDefaultApplication(const std::string& path) = 0;
    // The platform's check of a program's signature; platforms that sign no programs say so.
    virtual ProgramSignature signatureOf(const std::string& /*path*/) const { return {}; }
};

// Splits an entry's "parameter" into arguments: blanks separate, double quotes group (and are
// removed); nothing else is interpreted, so no shell expansion can happen.
std::vector<std::string> SplitArguments(std::string_view parameter);

// Starts a downloaded file: a program with the entry's arguments, any other file (a disk image)
// with the default application. The launcher tells the user when that fails.
void LaunchDownloaded(Launcher& launcher, const std::string& path, std::string_view parameter);

}  // namespace ovelin::download
