#include "download/unfinished_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::download {
namespace {

using testing::TempDir;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

const UnfinishedJob kPaused{"Windows 11 \"专业版\"",
                            "http://127.0.0.1:8080/win11.iso",
                            "/d/win11.iso",
                            "/d/win11.iso",
                            "0123456789abcdef0123456789abcdef",
                            UnfinishedReason::Paused,
                            "/d/"};
const UnfinishedJob kInterrupted{
    "Ubuntu", "http://h/u.iso", "/d/u.iso", "/d/u.iso", "", UnfinishedReason::Interrupted};

class UnfinishedJobsTest : public ::testing::Test {
  protected:
    platform::LinuxFileSystem m_fs;
    TempDir m_dir;
    std::string m_path = m_dir.file("work/unfinished.json");
};

TEST_F(UnfinishedJobsTest, JobsSurviveARestart) {
    {
        UnfinishedJobs jobs(m_fs, m_path);
        EXPECT_FALSE(jobs.open());
        EXPECT_TRUE(jobs.put(kPaused));
        EXPECT_TRUE(jobs.put(kInterrupted));
        UnfinishedJob cancelled = kPaused;
        cancelled.reason = UnfinishedReason::Cancelled;
        EXPECT_TRUE(jobs.put(cancelled));  // the same target: replaced, not added
        EXPECT_TRUE(jobs.remove("/d/u.iso"));
        EXPECT_FALSE(jobs.remove("/d/u.iso"));
    }
    UnfinishedJobs restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    UnfinishedJob cancelled = kPaused;
    cancelled.reason = UnfinishedReason::Cancelled;
    EXPECT_EQ(restarted.jobs(), std::vector<UnfinishedJob>{cancelled});
    EXPECT_FALSE(std::filesystem::exists(m_path + ".new"));
}

// A later layout that only adds members is read by this one.
TEST_F(UnfinishedJobsTest, MembersItDoesNotKnowAreIgnored) {
    writeBytes(m_path,
               R"({"version":1,"jobs":[{"entry":"Ubuntu","address":"http://h/u.iso","target":"/d/u.iso",)"
               R"("reason":"interrupted","speedLimit":"1M","mirrors":["a","b"]}],"window":{}})");
    UnfinishedJobs jobs(m_fs, m_path);
    EXPECT_FALSE(jobs.open());
    EXPECT_EQ(jobs.jobs(), std::vector<UnfinishedJob>{kInterrupted});  // partial defaults to the target
}

struct BadJobsCase {
    const char* name;
    std::string bytes;
    std::size_t readable;  // jobs that could still be read (kPaused)
};

class BadJobs : public UnfinishedJobsTest, public ::testing::WithParamInterface<BadJobsCase> {};

TEST_P(BadJobs, AreKeptAsideAndANewListStarted) {
    const BadJobsCase& c = GetParam();
    writeBytes(m_path, c.bytes);
    const std::string partial = m_dir.file("work/win11.iso.aria2");
    writeBytes(partial, "control");
    UnfinishedJobs jobs(m_fs, m_path);
    const StateFileProblem problem = jobs.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, m_path + ".bad");
    EXPECT_EQ(readBytes(m_path + ".bad"), c.bytes);
    EXPECT_EQ(jobs.jobs().size(), c.readable);
    EXPECT_TRUE(jobs.put(kInterrupted));

    UnfinishedJobs restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open()) << "said once only";
    EXPECT_EQ(restarted.jobs().size(), c.readable + 1);
    EXPECT_EQ(restarted.jobs().back(), kInterrupted);
    EXPECT_EQ(readBytes(partial), "control");
}

const std::string kGoodJob =
    R"({"entry":"Windows 11 \"专业版\"","address":"http://127.0.0.1:8080/win11.iso","target":"/d/win11.iso",)"
    R"("partial":"/d/win11.iso","md5":"0123456789abcdef0123456789abcdef","reason":"paused"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadJobs,
    ::testing::Values(
        BadJobsCase{"NotJson", "{{{", 0},
        BadJobsCase{"CutOff", R"({"version":1,"jobs":[)" + kGoodJob + R"(,{"entry":"Ubu)", 0},
        BadJobsCase{"FromANewerVersion", R"({"version":2,"jobs":[]})", 0},
        BadJobsCase{"WithoutAVersion", R"({"jobs":[]})", 0},
        BadJobsCase{"JobsNotAList", R"({"version":1,"jobs":{}})", 0},
        BadJobsCase{"AJobWithoutAddress",
                    R"({"version":1,"jobs":[)" + kGoodJob + R"(,{"entry":"x","target":"/d/x"}]})", 1},
        BadJobsCase{"AJobWithAnUnknownReason",
                    R"({"version":1,"jobs":[)" + kGoodJob +
                        R"(,{"entry":"x","address":"http://h/x","target":"/d/x","reason":"?"}]})",
                    1}),
    [](const ::testing::TestParamInfo<BadJobsCase>& info) { return info.param.name; });

TEST_F(UnfinishedJobsTest, AListThatCannotBeWrittenIsReportedAndKeptForTheRun) {
    writeBytes(m_dir.file("work"), "a file, not a folder");
    UnfinishedJobs jobs(m_fs, m_path);
    const StateFileProblem problem = jobs.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, "");
    EXPECT_FALSE(jobs.put(kPaused));
    EXPECT_EQ(jobs.jobs(), std::vector<UnfinishedJob>{kPaused});
}

}  // namespace
}  // namespace ovelin::download
