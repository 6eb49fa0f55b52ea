#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovelin::download {

// aria2's own JSON-RPC interface (--enable-rpc), used to stop it where no signal can reach it:
// a Windows console child. aria2 listens on the loopback interface only, on a port and with a
// secret token chosen afresh for every run; the token is never logged or shown.

// The body of a call of `method` ("aria2.shutdown", "aria2.getGlobalStat", ...) with the token
// as its only parameter. `secret` must be made by MakeRpcSecret (hex digits need no escaping).
std::string Aria2RpcCall(std::string_view method, std::string_view secret);

// 32 hex digits from the system's random source.
std::string MakeRpcSecret();

// True when the answer is a result "OK" (the answer to aria2.shutdown and aria2.forceShutdown).
bool Aria2RpcAnsweredOk(std::string_view body);

// aria2.getGlobalStat's counts of downloads that run and that wait.
struct Aria2GlobalStat {
    long active = 0;
    long waiting = 0;
    long stopped = 0;
};
std::optional<Aria2GlobalStat> ParseGlobalStat(std::string_view body);

// The command-line options that open the interface: loopback only, the given port and token,
// and aria2 ending by itself (saving its control file) when the process `ownerPid`, the
// program, is gone.
std::vector<std::string> Aria2RpcArguments(int port, std::string_view secret, long long ownerPid);

}  // namespace ovelin::download
