#include "tests/support/temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace ovelin::testing {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

}  // namespace

TempDir::TempDir() {
    // The system's folder for temporary files: /tmp (or $TMPDIR) on Linux, the user's Temp folder
    // on Windows. A name that is taken is simply not used: create_directory makes only new ones.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no folder for temporary files: " + ec.message());
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "ovelin-test-";
        for (int i = 0; i < 10; ++i) name += letters[random() % (sizeof letters - 1)];
        const std::filesystem::path candidate = base / name;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate.string();
            return;
        }
        if (ec && ec != std::errc::file_exists) break;
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " + ec.message());
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make everything writable before removing it.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(std::string_view name) const {
    std::string result = m_path;
    result += kSeparator;
    result += name;
    return result;
}

}  // namespace ovelin::testing
