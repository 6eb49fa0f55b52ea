#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/loopback_post.h"

namespace ovelin::platform {

namespace {

struct Listening {
    std::uint64_t inode = 0;
    bool loopback = false;  // bound to 127.0.0.1 itself (else to a wildcard address)
};

// /proc/net/tcp and tcp6: one socket a line after a heading,
//   "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode"
//   "   0: 0100007F:A2D6 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 91234 ..."
// The address is the socket's bytes (network order) printed as host-order 32-bit hex words, the
// port a plain hex number, state 0A is LISTEN.
void readTable(const char* path, int port, bool six, std::vector<Listening>& found) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        std::uint64_t inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        if (state != "0A") continue;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        if (std::stoul(local.substr(colon + 1), nullptr, 16) != static_cast<unsigned long>(port)) continue;
        const std::string address = local.substr(0, colon);
        bool loopback = false;
        bool reaches = false;
        if (!six && address.size() == 8) {
            const auto value = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
            loopback = value == htonl(INADDR_LOOPBACK);
            reaches = loopback || value == htonl(INADDR_ANY);
        } else if (six && address.size() == 32) {
            // "::" takes IPv4 connections too unless it is IPv6-only, which the table does not
            // say; "::ffff:127.0.0.1" is 127.0.0.1 itself. Both count, to be safe.
            const std::uint32_t mapped[] = {0, 0, htonl(0xFFFF), htonl(INADDR_LOOPBACK)};
            std::uint32_t words[4];
            for (int i = 0; i < 4; ++i) {
                words[i] = static_cast<std::uint32_t>(std::stoul(address.substr(i * 8, 8), nullptr, 16));
            }
            const bool any = words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
            const bool v4 = words[0] == mapped[0] && words[1] == mapped[1] && words[2] == mapped[2] &&
                            words[3] == mapped[3];
            reaches = any || v4;
        }
        if (!reaches) continue;
        found.push_back({inode, loopback});
    }
}

// The inodes of the sockets among the open files of `pid` ("socket:[INODE]" links in /proc/PID/fd).
std::set<std::uint64_t> socketsOf(long long pid) {
    std::set<std::uint64_t> sockets;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return sockets;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[64];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string text(target, static_cast<std::size_t>(length));
        if (text.starts_with("socket:[") && text.ends_with("]")) {
            sockets.insert(std::stoull(text.substr(8, text.size() - 9)));
        }
    }
    ::closedir(dir);
    return sockets;
}

}  // namespace

LoopbackListener LoopbackListenerOf(int port, long long pid) {
    try {
        std::vector<Listening> found;
        readTable("/proc/net/tcp", port, false, found);
        readTable("/proc/net/tcp6", port, true, found);
        if (found.empty()) return LoopbackListener::None;
        const std::set<std::uint64_t> own = pid > 0 ? socketsOf(pid) : std::set<std::uint64_t>();
        bool ownLoopback = false;
        for (const Listening& listening : found) {
            // A socket that is not among the child's open files is another's (inode 0 is nobody's).
            if (listening.inode == 0 || !own.contains(listening.inode)) return LoopbackListener::Other;
            ownLoopback = ownLoopback || listening.loopback;
        }
        // Its wildcard sockets alone would do too, but the child is told to listen on 127.0.0.1.
        return ownLoopback ? LoopbackListener::Owned : LoopbackListener::Other;
    } catch (...) {
        return LoopbackListener::Other;  // an unreadable table proves nothing
    }
}

}  // namespace ovelin::platform
