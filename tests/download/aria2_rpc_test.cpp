#include "download/aria2_rpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace ovelin::download {
namespace {

TEST(Aria2Rpc, ACallCarriesTheTokenAsItsOnlyParameter) {
    EXPECT_EQ(Aria2RpcCall("aria2.shutdown", "0a1b"),
              R"({"jsonrpc":"2.0","id":"ovelin","method":"aria2.shutdown","params":["token:0a1b"]})");
}

TEST(Aria2Rpc, SecretsAreFreshHexTokens) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string secret = MakeRpcSecret();
        EXPECT_EQ(secret.size(), 32u);
        EXPECT_TRUE(std::all_of(secret.begin(), secret.end(),
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
        seen.insert(secret);
    }
    EXPECT_EQ(seen.size(), 20u);
}

// Answers as aria2 1.36.0 gives them.
TEST(Aria2Rpc, AnswersAreRead) {
    EXPECT_TRUE(Aria2RpcAnsweredOk(R"({"id":"1","jsonrpc":"2.0","result":"OK"})"));
    EXPECT_FALSE(
        Aria2RpcAnsweredOk(R"({"id":"1","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})"));
    EXPECT_FALSE(Aria2RpcAnsweredOk(""));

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
    for (const char* bad :
         {"", R"({"error":{"code":1}})", R"({"result":{"numActive":"x","numWaiting":"0","numStopped":"0"}})",
          R"({"result":{"numActive":"-1","numWaiting":"0","numStopped":"0"}})",
          R"({"result":{"numActive":"0","numWaiting":"0"}})"}) {
        EXPECT_FALSE(ParseGlobalStat(bad)) << bad;
    }
}

TEST(Aria2Rpc, TheInterfaceListensOnLoopbackOnlyAndEndsWithItsOwner) {
    const std::vector<std::string> options = Aria2RpcArguments(41234, "abc", 77);
    const std::vector<std::string> expected{"--enable-rpc=true", "--rpc-listen-all=false",
                                            "--rpc-listen-port=41234", "--rpc-secret=abc",
                                            "--stop-with-process=77"};
    EXPECT_EQ(options, expected);
}

}  // namespace
}  // namespace ovelin::download
