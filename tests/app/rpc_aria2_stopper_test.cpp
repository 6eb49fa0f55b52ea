// Stopping aria2 through its JSON-RPC interface (the way the Windows program stops its console
// child), with the real aria2c and the local test server: a stopped run leaves aria2's control
// file and the next run continues the partial with a Range request; a run that is not stopped
// ends by itself once its download is over, with aria2's own summary.

#include "app/rpc_aria2_stopper.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/aria2_process_runner.h"
#include "download/aria2_command.h"
#include "download/aria2_summary.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::app {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class RpcStopTest : public ::testing::Test {
  protected:
    // One aria2 run with the engine's arguments, stopped through JSON-RPC.
    struct Run {
        Aria2ProcessRunner runner{nullptr, QStringLiteral("stdbuf"), Aria2ProcessRunner::kStopWaitMs,
                                  std::make_unique<RpcAria2Stopper>()};
        bool finished = false;
        download::JobResult result;
    };

    void start(Run& run, const std::string& url) {
        const std::optional<download::Aria2Output> output = download::ResolveAria2Output(m_target, m_fs);
        ASSERT_TRUE(output);
        run.runner.start(m_aria2, download::BuildAria2Arguments(*output, url), m_dir.path(), {},
                         [&run](const download::JobResult& result) {
                             run.result = result;
                             run.finished = true;
                         });
    }

    std::uint64_t written() const { return m_fs.fileSize(m_target).value_or(0); }

    testing::TempDir m_dir;
    testing::TestServer m_server{std::string(), {"image.bin:6M"}};
    platform::LinuxFileSystem m_fs;
    std::string m_aria2 = [] {
        const char* path = std::getenv("OVELIN_ARIA2C");
        return std::string(path != nullptr && *path != '\0' ? path : "/usr/bin/aria2c");
    }();
    std::string m_target = m_dir.file("image.iso");
};

TEST_F(RpcStopTest, AStoppedRunIsContinuedWithARangeRequest) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    {
        Run first;
        start(first, m_server.url("image.bin?rate=1M"));
        // Stopped once a true part of the file is there (file allocation is off below 100 MiB).
        ASSERT_TRUE(QTest::qWaitFor([&] { return written() >= 1024 * 1024 || first.finished; }, 60000));
        ASSERT_FALSE(first.finished) << first.result.output;
        first.runner.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.finished; }, 60000));
        EXPECT_EQ(first.result.ending, download::JobResult::Ending::Exited);
        EXPECT_EQ(first.result.exitStatus, download::kAria2StoppedStatus) << first.result.output;
        EXPECT_TRUE(fs::exists(m_target + ".aria2"));
    }
    Run second;
    start(second, m_server.url("image.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.finished; }, 120000));
    EXPECT_EQ(second.result.exitStatus, 0) << second.result.output;
    EXPECT_TRUE(download::IsDownloadCompleted(second.result));
    EXPECT_TRUE(readAll(m_target) == readAll(m_server.root() + "/image.bin"));
    EXPECT_FALSE(fs::exists(m_target + ".aria2"));
    bool ranged = false;
    for (const std::string& request : m_server.requests()) {
        if (request.starts_with("GET /image.bin bytes=") && !request.ends_with("bytes=0-")) ranged = true;
    }
    EXPECT_TRUE(ranged) << "the second run did not continue the partial";
}

// With its interface open aria2 would wait for further work for ever: the stopper ends it once
// nothing is left, also when the download failed.
TEST_F(RpcStopTest, ARunEndsByItselfWhenItsDownloadIsOverOrFailed) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    struct Case {
        const char* path;
        int status;
        bool done;
    };
    for (const Case& c : {Case{"image.bin", 0, true}, Case{"image.bin?status=404", 3, false}}) {
        SCOPED_TRACE(c.path);
        Run run;
        start(run, m_server.url(c.path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 120000));
        EXPECT_EQ(run.result.exitStatus, c.status) << run.result.output;
        EXPECT_EQ(download::IsDownloadCompleted(run.result), c.done);
    }
}

}  // namespace
}  // namespace ovelin::app
