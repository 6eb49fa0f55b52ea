/*
 * Tests the on-disk list of unfinished downloads kept by UnfinishedJobs, using the real Linux file
 * system in a temporary folder. Each instance reads the file with open(). After that, put() and
 * remove() change both its own in-memory list and the shared file. Separate instances and separate
 * processes on one path must therefore merge their changes, not overwrite each other's. open()
 * yields a problem value that is false when the file is absent or sound; a broken file is reported
 * and moved aside, and an unwritable location is reported while the list still works for the run.
 */
#include "download/unfinished_jobs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/linux/linux_file_system.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_dir.h"

namespace ovelin::download {
namespace {

using testing::TempDir;

// Reads the whole file as raw bytes; a missing file leaves the stream failed, so the result is
// empty.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Makes any missing parent folders first, so a test can plant a file under "work" before the code
// under test has created that folder.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A name with escaped quotes and non-ASCII text checks that both survive the JSON round trip.
const UnfinishedJob kPaused{"Windows 11 \"专业版\"",
                            "http://127.0.0.1:8080/win11.iso",
                            "/d/win11.iso",
                            "/d/win11.iso",
                            "0123456789abcdef0123456789abcdef",
                            UnfinishedReason::Paused,
                            "/d/"};
// Leaves the last member at its default and the checksum empty; a JSON job without those members
// must read back equal to this.
const UnfinishedJob kInterrupted{
    "Ubuntu", "http://h/u.iso", "/d/u.iso", "/d/u.iso", "", UnfinishedReason::Interrupted};

class UnfinishedJobsTest : public ::testing::Test {
  protected:
    platform::LinuxFileSystem m_fs;
    TempDir m_dir;
    // m_dir is declared first, so it is built before it is used here; the "work" folder does not
    // exist yet, so the first write has to create it.
    std::string m_path = m_dir.file("work/unfinished.json");
};

TEST_F(UnfinishedJobsTest, JobsSurviveARestart) {
    {
        UnfinishedJobs jobs(m_fs, m_path);
        // A missing file is not a problem: open() reports nothing and the list starts empty.
        EXPECT_FALSE(jobs.open());
        EXPECT_TRUE(jobs.put(kPaused));
        EXPECT_TRUE(jobs.put(kInterrupted));
        UnfinishedJob cancelled = kPaused;
        cancelled.reason = UnfinishedReason::Cancelled;
        EXPECT_TRUE(jobs.put(cancelled));  // the same target: replaced, not added
        // remove returns true only when the target was listed, so the second call finds nothing.
        EXPECT_TRUE(jobs.remove("/d/u.iso"));
        EXPECT_FALSE(jobs.remove("/d/u.iso"));
    }
    UnfinishedJobs restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    UnfinishedJob cancelled = kPaused;
    cancelled.reason = UnfinishedReason::Cancelled;
    // Only the cancelled job remains: it replaced kPaused under the same target, and the Ubuntu
    // job was removed.
    EXPECT_EQ(restarted.jobs(), std::vector<UnfinishedJob>{cancelled});
    // Private to the user, and nothing beside it but its lock.
    struct stat info {};
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("work")))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // No temporary or ".bad" file is left beside the list after the writes.
    EXPECT_EQ(names, (std::vector<std::string>{"unfinished.json", "unfinished.json.lock"}));
}

UnfinishedJob jobNumbered(const std::string& owner, int n) {
    const std::string name = owner + "-" + std::to_string(n);
    return {name, "http://h/" + name, "/d/" + name, "/d/" + name, "", UnfinishedReason::Interrupted, "/d/"};
}

// Two running copies of the program, each with the list it read at its start: neither drops the
// other's jobs, so a job interrupted in one is offered by the next start of either.
TEST_F(UnfinishedJobsTest, TwoCopiesKeepEachOthersJobs) {
    UnfinishedJobs window(m_fs, m_path);
    UnfinishedJobs command(m_fs, m_path);
    ASSERT_FALSE(window.open());
    ASSERT_FALSE(command.open());
    EXPECT_TRUE(window.put(kPaused));
    EXPECT_TRUE(command.put(kInterrupted));
    EXPECT_TRUE(window.put(jobNumbered("window", 1)));
    // command removes only the job it added; window has never listed kInterrupted.
    EXPECT_TRUE(command.remove(kInterrupted.targetPath));
    // What each run lists is its own; the file holds both.
    EXPECT_EQ(window.jobs(), (std::vector<UnfinishedJob>{kPaused, jobNumbered("window", 1)}));
    EXPECT_EQ(command.jobs(), std::vector<UnfinishedJob>{});
    // A job the other copy finished is gone already: nothing to write, and not an error.
    EXPECT_TRUE(command.put(kInterrupted));
    EXPECT_TRUE(window.put(kInterrupted));
    // Both instances put the job, so both removes succeed; the third remove finds it in neither
    // list and returns false.
    EXPECT_TRUE(command.remove(kInterrupted.targetPath));
    EXPECT_TRUE(window.remove(kInterrupted.targetPath));
    EXPECT_FALSE(window.remove(kInterrupted.targetPath));

    UnfinishedJobs restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    // window's two jobs survive, although command, which never listed them, also rewrote the file.
    EXPECT_EQ(restarted.jobs(), (std::vector<UnfinishedJob>{kPaused, jobNumbered("window", 1)}));
}

// Processes changing the list at the same moment, each one job at a time: every change lands.
TEST_F(UnfinishedJobsTest, ProcessesChangingTheListAtOnceKeepEveryJob) {
    // Few enough that one process never waits for the lock as long as StateFile::kLockWait on a
    // busy machine, while the others rewrite the file (each rewrite reaches the disk).
    constexpr int kProcesses = 3;
    // Each process puts 12 jobs and removes the 6 odd-numbered ones, leaving 6 per process, 18 in
    // all.
    constexpr int kJobs = 12;
    std::vector<std::unique_ptr<testing::ForkedChild>> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each child builds its own file system and list, so the processes share only the file and
        // its lock; the lambda's return value is the child's exit status.
        children.push_back(std::make_unique<testing::ForkedChild>([&, p](const testing::ForkedChild::Ready&) {
            platform::LinuxFileSystem fs;
            UnfinishedJobs jobs(fs, m_path);
            if (jobs.open()) return 2;
            const std::string owner = "process" + std::to_string(p);
            for (int n = 0; n < kJobs; ++n) {
                if (!jobs.put(jobNumbered(owner, n))) return 3;
            }
            for (int n = 1; n < kJobs; n += 2) {
                if (!jobs.remove(jobNumbered(owner, n).targetPath)) return 4;
            }
            return 0;
        }));
    }
    // EXPECT rather than ASSERT, so every child is still waited for after one fails.
    for (auto& child : children) EXPECT_EQ(child->wait(), 0) << "2: open, 3: put, 4: remove failed";

    UnfinishedJobs restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    std::vector<UnfinishedJob> expected;
    for (int p = 0; p < kProcesses; ++p) {
        for (int n = 0; n < kJobs; n += 2) expected.push_back(jobNumbered("process" + std::to_string(p), n));
    }
    std::vector<UnfinishedJob> listed = restarted.jobs();
    const auto byTarget = [](const UnfinishedJob& a, const UnfinishedJob& b) {
        return a.targetPath < b.targetPath;
    };
    // The order of the processes' writes is not fixed, so both lists are sorted by target before
    // comparing.
    std::sort(listed.begin(), listed.end(), byTarget);
    std::sort(expected.begin(), expected.end(), byTarget);
    EXPECT_EQ(listed, expected);
}

// A later layout that only adds members is read by this one.
TEST_F(UnfinishedJobsTest, MembersItDoesNotKnowAreIgnored) {
    // The file carries members this code does not read (speedLimit, mirrors, window) and lacks
    // partial and md5.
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

// Runs one test body for each BadJobsCase listed below, each on a fresh fixture.
class BadJobs : public UnfinishedJobsTest, public ::testing::WithParamInterface<BadJobsCase> {};

TEST_P(BadJobs, AreKeptAsideAndANewListStarted) {
    const BadJobsCase& c = GetParam();
    writeBytes(m_path, c.bytes);
    // An unrelated partial-download control file; handling a bad list must leave its bytes
    // untouched.
    const std::string partial = m_dir.file("work/win11.iso.aria2");
    writeBytes(partial, "control");
    UnfinishedJobs jobs(m_fs, m_path);
    const StateFileProblem problem = jobs.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, m_path + ".bad");
    EXPECT_EQ(readBytes(m_path + ".bad"), c.bytes);
    // Jobs that parse are kept even when the file as a whole is rejected.
    EXPECT_EQ(jobs.jobs().size(), c.readable);
    // After the bad file is moved aside, writing starts a new list holding the kept jobs plus this
    // one.
    EXPECT_TRUE(jobs.put(kInterrupted));

    UnfinishedJobs restarted(m_fs, m_path);
    // The new file is sound, so a second open reports no problem.
    EXPECT_FALSE(restarted.open()) << "said once only";
    EXPECT_EQ(restarted.jobs().size(), c.readable + 1);
    EXPECT_EQ(restarted.jobs().back(), kInterrupted);
    EXPECT_EQ(readBytes(partial), "control");
}

// Carries kPaused's name, address, target, partial, checksum and reason; it is embedded in bad
// files below so that only its surroundings are at fault.
const std::string kGoodJob =
    R"({"entry":"Windows 11 \"专业版\"","address":"http://127.0.0.1:8080/win11.iso","target":"/d/win11.iso",)"
    R"("partial":"/d/win11.iso","md5":"0123456789abcdef0123456789abcdef","reason":"paused"})";

// A file rejected as a whole yields nothing, even CutOff, whose first job is complete; where only
// a later job is invalid, the good job is still read. Each case is named by its name field.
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
    // A plain file named "work" stands where the list's folder should be, so the folder cannot be
    // made and nothing can be written.
    writeBytes(m_dir.file("work"), "a file, not a folder");
    UnfinishedJobs jobs(m_fs, m_path);
    const StateFileProblem problem = jobs.open();
    EXPECT_TRUE(problem.unreadable);
    // keptAside stays empty: no list file exists at the path to move aside.
    EXPECT_EQ(problem.keptAside, "");
    EXPECT_FALSE(jobs.put(kPaused));
    // put reports the failed write but still keeps the job in memory for the run.
    EXPECT_EQ(jobs.jobs(), std::vector<UnfinishedJob>{kPaused});
}

}  // namespace
}  // namespace ovelin::download
