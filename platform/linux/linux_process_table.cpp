/*
 * Lists the processes under a proc root and sends SIGTERM to one of them. snapshot collects the
 * all-digit directory names, sorts them, and reads each one's state letter from its stat file. It
 * skips processes that are gone, zombie or dead, and names each remaining one from its exe link,
 * else its first argument, else its comm file. terminate makes the same state check before calling
 * kill.
 */
#include "platform/linux/linux_process_table.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace ovelin::platform {

namespace {

// Returns empty when the file cannot be opened. The final partial block is kept through gcount,
// and reading stops once more than 65536 bytes are held, so the result can reach 65536 plus one
// block.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > 65536) break;
    }
    return text;
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The state letter of /proc/PID/stat ("R", "S", "Z", ...), read after the command name's ")".
char processState(const std::string& dir) {
    const std::string stat = readSmallFile(dir + "/stat");
    // rfind, not find, so a ')' inside the command name does not end it early; the state letter
    // sits two bytes on, after ") ". An empty or truncated file gives '?'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return '?';
    return stat[close + 2];
}

std::string executableName(const std::string& dir) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(dir + "/exe", ec).string();
    if (!ec && !target.empty()) {
        constexpr std::string_view kDeleted = " (deleted)";
        // The kernel appends " (deleted)" to the link of a removed executable; the size check
        // keeps a target that is nothing but that suffix.
        if (target.size() > kDeleted.size() && target.ends_with(kDeleted))
            target.resize(target.size() - kDeleted.size());
        return baseName(target);
    }
    const std::string cmdline = readSmallFile(dir + "/cmdline");
    // Arguments are NUL-separated; with no NUL the whole text is taken. An empty cmdline falls
    // through to comm, which ends in a newline.
    const std::string first = cmdline.substr(0, cmdline.find('\0'));
    if (!first.empty()) return baseName(first);
    std::string comm = readSmallFile(dir + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

}  // namespace

LinuxProcessTable::LinuxProcessTable(std::string procRoot) : m_proc(std::move(procRoot)) {}

std::vector<ProcessEntry> LinuxProcessTable::snapshot() const {
    std::vector<std::uint32_t> ids;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(m_proc, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At most 9 digits (999999999) so stoul always fits in 32 bits; entries such as "self" are
        // skipped.
        if (name.empty() || name.size() > 9 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ids.push_back(static_cast<std::uint32_t>(std::stoul(name)));
    }
    std::sort(ids.begin(), ids.end());
    std::vector<ProcessEntry> entries;
    entries.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        const std::string dir = m_proc + "/" + std::to_string(id);
        const char state = processState(dir);
        if (state == '?' || state == 'Z' || state == 'X') continue;  // gone, or ended and unreaped
        entries.push_back({id, executableName(dir)});
    }
    return entries;
}

bool LinuxProcessTable::terminate(std::uint32_t id) {
    // kill treats pid 0 and negative pid_t values as process groups, so those ids are refused.
    if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return false;
    const char state = processState(m_proc + "/" + std::to_string(id));
    // kill on a zombie would still succeed, so the state is checked first.
    if (state == '?' || state == 'Z' || state == 'X') return false;
    return ::kill(static_cast<pid_t>(id), SIGTERM) == 0;
}

}  // namespace ovelin::platform
