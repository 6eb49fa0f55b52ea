// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <cstring>
#include <vector>

#include "platform/loopback_post.h"

namespace ovelin::platform {

namespace {

// One of the system's TCP tables with each socket's owning process (TCP_TABLE_OWNER_PID_LISTENER:
// listening sockets only); empty when it cannot be had.
std::vector<unsigned char> listeners(ULONG family) {
    std::vector<unsigned char> table;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family,
                                                 TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (result == NO_ERROR) return table;
        if (result != ERROR_INSUFFICIENT_BUFFER) break;
        table.assign(size + 1024, 0);  // the table may grow between the calls
        size = static_cast<DWORD>(table.size());
    }
    return {};
}

}  // namespace

// Each row names the process that owns the socket; Wine names none (its sockets are the Wine
// server's), and a row of process 0 is one whose owner the system does not tell.
LoopbackListener LoopbackListenerOf(int port, long long pid) {
    const std::vector<unsigned char> four = listeners(AF_INET);
    const std::vector<unsigned char> six = listeners(AF_INET6);
    if (four.empty()) return LoopbackListener::Unnamed;  // the table cannot be had: nobody is named
    const auto wanted = static_cast<unsigned short>(port);
    bool unnamed = false;
    bool ownLoopback = false;
    bool anyone = false;
    // false when another process is named as a listener.
    const auto owner = [&](DWORD owningPid) {
        anyone = true;
        if (owningPid == 0) {
            unnamed = true;
            return true;
        }
        return pid > 0 && owningPid == static_cast<DWORD>(pid);
    };
    const auto* table4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(four.data());
    for (DWORD i = 0; i < table4->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table4->table[i];
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) != wanted) continue;
        const bool loopback = row.dwLocalAddr == htonl(INADDR_LOOPBACK);
        if (!loopback && row.dwLocalAddr != htonl(INADDR_ANY)) continue;
        if (!owner(row.dwOwningPid)) return LoopbackListener::Other;
        ownLoopback = ownLoopback || (loopback && row.dwOwningPid != 0);
    }
    if (!six.empty()) {
        // "::" may take IPv4 connections too (a dual-stack socket): it counts, to be safe.
        const auto* table6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(six.data());
        for (DWORD i = 0; i < table6->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = table6->table[i];
            if (ntohs(static_cast<u_short>(row.dwLocalPort)) != wanted) continue;
            static const unsigned char kAny[16] = {};
            if (std::memcmp(row.ucLocalAddr, kAny, sizeof kAny) != 0) continue;
            if (!owner(row.dwOwningPid)) return LoopbackListener::Other;
        }
    }
    if (!anyone) return LoopbackListener::None;
    if (unnamed) return LoopbackListener::Unnamed;
    return ownLoopback ? LoopbackListener::Owned : LoopbackListener::Other;
}

}  // namespace ovelin::platform
