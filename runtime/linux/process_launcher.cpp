#include "runtime/process_launcher.h"

namespace ovelin::runtime {

// The desktop's opener: it finds the application for the file's type (or the file manager for a
// folder) and tells by its exit status when there is none.
bool ProcessLauncher::openThePlatformWay(const std::string& path) {
    return openWith(QStringLiteral("xdg-open"), path);
}

download::ProgramSignature ProcessLauncher::signatureOf(const std::string& /*path*/) const {
    return {};
}

}  // namespace ovelin::runtime
