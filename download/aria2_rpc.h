#pragma once

#include <cstdint>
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

// The body of "aria2.changeGlobalOption" setting the overall download limit to `bytesPerSecond`
// (0: none), which aria2 applies to the running download at once.
std::string Aria2RpcSpeedLimitCall(std::string_view secret, std::int64_t bytesPerSecond);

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

// The command-line options that open the interface: loopback only, on the given port; the token
// read from the configuration file `confPath` (see Aria2RpcConfiguration), so that it never
// stands on a command line, where other processes can read it; the download held paused until
// the program has made sure that the listener on the port is this aria2 and asks it to go on
// ("aria2.unpauseAll"); and aria2 ending by itself (saving its control file) when the process
// `ownerPid`, the program, is gone. The file replaces aria2's own default configuration file.
std::vector<std::string> Aria2RpcArguments(int port, std::string_view confPath, long long ownerPid);

// The contents of that configuration file: the token alone. `secret` must be made by MakeRpcSecret.
std::string Aria2RpcConfiguration(std::string_view secret);

// What aria2 says at its start about its interface's IPv4 socket, one line of its readout:
//
//   12/13 20:11:22 [NOTICE] IPv4 RPC: listening on TCP port 18960
//   12/13 19:30:05 [ERROR] IPv4 RPC: failed to bind TCP port 18953
//
// (on Linux the level is wrapped in colour escapes, "[\x1b[1;32mNOTICE\x1b[0m]"; on Windows a line
// may begin with a carriage return that clears the console line). Read only for `port`, and only
// as a whole line in that form: date, time, level in brackets, then the message itself. aria2
// prints it before its paused download begins, so no text from a server or the catalogue can come
// before it.
enum class Aria2RpcNotice {
    None,        // some other line
    Listening,   // aria2 listens on 127.0.0.1:port
    BindFailed,  // another socket holds 127.0.0.1:port (aria2 then listens on IPv6 alone)
};
Aria2RpcNotice ReadRpcNotice(std::string_view line, int port);

}  // namespace ovelin::download
