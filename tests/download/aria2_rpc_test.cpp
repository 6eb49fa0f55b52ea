/*
 * Tests the helpers that drive aria2 over its JSON-RPC interface. A secret from MakeRpcSecret goes
 * into the configuration text and into each call body, while the launch arguments only name the
 * configuration file's path, which keeps the token off the command line. The answer readers accept
 * aria2's OK result and its global statistics counts. ReadRpcNotice classifies one line of aria2's
 * log as the run's port listening, a failed bind, or neither.
 */
#include "download/aria2_rpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace ovelin::download {
namespace {

TEST(Aria2Rpc, ACallCarriesTheTokenAsItsOnlyParameter) {
    // The expected body has the fixed id "ovelin", and the secret prefixed with "token:" as the
    // sole element of params.
    EXPECT_EQ(Aria2RpcCall("aria2.shutdown", "0a1b"),
              R"({"jsonrpc":"2.0","id":"ovelin","method":"aria2.shutdown","params":["token:0a1b"]})");
}

TEST(Aria2Rpc, SecretsAreFreshHexTokens) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string secret = MakeRpcSecret();
        // 32 lowercase hexadecimal characters each.
        EXPECT_EQ(secret.size(), 32u);
        EXPECT_TRUE(std::all_of(secret.begin(), secret.end(),
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
        seen.insert(secret);
    }
    // Twenty draws must give twenty distinct secrets; a repeat would show a secret is not fresh.
    EXPECT_EQ(seen.size(), 20u);
}

// Answers as aria2 1.36.0 gives them.
TEST(Aria2Rpc, AnswersAreRead) {
    EXPECT_TRUE(Aria2RpcAnsweredOk(R"({"id":"1","jsonrpc":"2.0","result":"OK"})"));
    EXPECT_FALSE(
        Aria2RpcAnsweredOk(R"({"id":"1","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})"));
    EXPECT_FALSE(Aria2RpcAnsweredOk(""));

    // aria2 sends the counts as decimal strings, and the parser turns them into integers.
    const auto running = ParseGlobalStat(
        R"({"id":"1","jsonrpc":"2.0","result":{"downloadSpeed":"56980","numActive":"1","numStopped":"0",)"
        R"("numStoppedTotal":"0","numWaiting":"0","uploadSpeed":"0"}})");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->active, 1);
    EXPECT_EQ(running->waiting, 0);
    EXPECT_EQ(running->stopped, 0);
    const auto over = ParseGlobalStat(
        R"({"id":"1","jsonrpc":"2.0","result":{"downloadSpeed":"0","numActive":"0","numStopped":"1",)"
        R"("numStoppedTotal":"1","numWaiting":"0","uploadSpeed":"0"}})");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->stopped, 1);
    // Rejected in turn: empty text, an error object, a non-numeric count, a negative count, and a
    // result missing numStopped.
    for (const char* bad :
         {"", R"({"error":{"code":1}})", R"({"result":{"numActive":"x","numWaiting":"0","numStopped":"0"}})",
          R"({"result":{"numActive":"-1","numWaiting":"0","numStopped":"0"}})",
          R"({"result":{"numActive":"0","numWaiting":"0"}})"}) {
        EXPECT_FALSE(ParseGlobalStat(bad)) << bad;
    }
}

// The token never stands on the command line: it is in the configuration file alone.
TEST(Aria2Rpc, TheInterfaceListensOnLoopbackOnlyWaitsForTheProgramAndEndsWithItsOwner) {
    // Port 41234, the configuration path and an owner process id of 77. --pause=true holds the
    // download until the program resumes it, and --stop-with-process=77 ends aria2 when that
    // process ends.
    const std::vector<std::string> options = Aria2RpcArguments(41234, "/tmp/run-x/a.conf", 77);
    const std::vector<std::string> expected{"--enable-rpc=true",
                                            "--rpc-listen-all=false",
                                            "--rpc-listen-port=41234",
                                            "--conf-path=/tmp/run-x/a.conf",
                                            "--pause=true",
                                            "--stop-with-process=77"};
    EXPECT_EQ(options, expected);
    // The configuration holds only the secret, as one newline-terminated line.
    EXPECT_EQ(Aria2RpcConfiguration("0a1b"), "rpc-secret=0a1b\n");
}

// aria2's word on its interface's IPv4 socket, as aria2c 1.36.0 prints it on Linux (colour
// escapes) and on Windows (plain, after a cleared console line), for the run's own port alone.
TEST(Aria2Rpc, TheNoticeOnTheInterfacesSocketIsReadAsAWholeLineForItsPort) {
    struct Case {
        std::string line;
        Aria2RpcNotice notice;
    };
    // The port must match as a whole number, so 189530 and 1895 are not 18953. The line must begin
    // with aria2's timestamp, so the same words inside a download path, or with text before the
    // timestamp, do not count. Colour escapes, a trailing carriage return and a leading cleared
    // console line are all tolerated.
    const Case cases[] = {
        {"12/13 19:30:05 [\x1b[1;32mNOTICE\x1b[0m] IPv4 RPC: listening on TCP port 18953",
         Aria2RpcNotice::Listening},
        {"12/13 20:11:22 [NOTICE] IPv4 RPC: listening on TCP port 18953\r", Aria2RpcNotice::Listening},
        {"\r                    \r12/13 20:11:22 [NOTICE] IPv4 RPC: listening on TCP port 18953",
         Aria2RpcNotice::Listening},
        {"12/13 19:30:05 [\x1b[1;31mERROR\x1b[0m] IPv4 RPC: failed to bind TCP port 18953",
         Aria2RpcNotice::BindFailed},
        {"12/13 20:11:22 [ERROR] IPv4 RPC: failed to bind TCP port 18953", Aria2RpcNotice::BindFailed},
        // Another port, IPv6, or not aria2's own line.
        {"12/13 20:11:22 [NOTICE] IPv4 RPC: listening on TCP port 189530", Aria2RpcNotice::None},
        {"12/13 20:11:22 [NOTICE] IPv4 RPC: listening on TCP port 1895", Aria2RpcNotice::None},
        {"12/13 20:11:22 [NOTICE] IPv6 RPC: listening on TCP port 18953", Aria2RpcNotice::None},
        {"IPv4 RPC: listening on TCP port 18953", Aria2RpcNotice::None},
        {"x 12/13 20:11:22 [NOTICE] IPv4 RPC: listening on TCP port 18953", Aria2RpcNotice::None},
        {"12/13 20:11:22 [NOTICE] Download complete: /dl//IPv4 RPC: listening on TCP port 18953",
         Aria2RpcNotice::None},
        {"", Aria2RpcNotice::None},
    };
    for (const Case& c : cases) {
        // The run's own port, 18953, is the one every listening and bind-failed case names.
        EXPECT_EQ(ReadRpcNotice(c.line, 18953), c.notice) << c.line;
    }
}

}  // namespace
}  // namespace ovelin::download
