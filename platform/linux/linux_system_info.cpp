#include "platform/linux/linux_system_info.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/linux/xdg_directories.h"

namespace ovelin::platform {

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

bool LinuxSystemInfo::is64BitOs() const {
    utsname name{};
    if (::uname(&name) != 0) return sizeof(void*) == 8;
    // x86_64, aarch64, ppc64le, s390x, riscv64, mips64, loongarch64, ...
    return std::string_view(name.machine).find("64") != std::string_view::npos ||
           std::string_view(name.machine) == "s390x";
}

std::string LinuxSystemInfo::commandInterpreterVersion() const {
    // The rules pick the address for current systems when the version starts with "6.1", "10."
    // and the like; every Linux the program runs on counts as such a current system.
    return "10.0";
}

std::string LinuxSystemInfo::programDirectory() const {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    std::string dir = exe.parent_path().string();
    return dir.empty() ? "/" : dir;
}

std::string LinuxSystemInfo::workDirectory() const {
    std::string base = xdg::CacheHome(std::getenv("XDG_CACHE_HOME"), homeDirectory());
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/ovelin-store";
}

bool LinuxSystemInfo::ensurePrivateDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec)) return false;
    return ::chmod(path.c_str(), S_IRWXU) == 0;
}

}  // namespace ovelin::platform
