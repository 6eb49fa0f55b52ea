#include "platform/process_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/fake/fake_process_table.h"
#include "platform/linux/linux_process_table.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace ovelin::platform {
namespace {

// A child process running a copy of sleep under a chosen file name; killed and reaped at the end.
class SleepingChild {
  public:
    explicit SleepingChild(const std::string& executable) {
        std::string arg0 = executable;
        std::string seconds = "60";
        char* argv[] = {arg0.data(), seconds.data(), nullptr};
        if (posix_spawn(&m_pid, executable.c_str(), nullptr, nullptr, argv, environ) != 0) m_pid = -1;
    }
    ~SleepingChild() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    std::uint32_t id() const { return static_cast<std::uint32_t>(m_pid); }
    // Waits for the child to end; its signal number, or -1 when it has not ended within 60 s.
    int waitForSignal() {
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool running() { return ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

  private:
    pid_t m_pid = -1;
};

// The sleep program found on PATH.
std::string sleepProgram() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string candidate = std::string(rest.substr(0, colon)) + "/sleep";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return "sleep not found on PATH";
}

class ProcessControlTest : public ::testing::Test {
  protected:
    std::string copyOfSleep(const std::string& folder, const std::string& name) {
        std::filesystem::create_directories(m_dir.file(folder));
        const std::string path = m_dir.file(folder + "/" + name);
        std::filesystem::copy_file(sleepProgram(), path);
        return path;
    }
    testing::TempDir m_dir;
    LinuxProcessTable m_table;
};

TEST_F(ProcessControlTest, FindsARealProcessByFileNameIgnoringCase) {
    // A name no other process has: the temp folder's unique part.
    const std::string name = "KwuAria2c-" + std::filesystem::path(m_dir.path()).filename().string() + ".exe";
    EXPECT_FALSE(IsProcessRunning(m_table, name));
    EXPECT_EQ(FindProcessId(m_table, name), 0u);

    SleepingChild child(copyOfSleep("a", name));
    ASSERT_GT(child.id(), 0u);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsProcessRunning(m_table, upper));
    EXPECT_EQ(FindProcessId(m_table, upper), child.id());
    EXPECT_EQ(FindProcessId(m_table, name.substr(1)), 0u);  // whole names only

    EXPECT_TRUE(TerminateProcessById(m_table, child.id()));
    EXPECT_EQ(child.waitForSignal(), SIGTERM);  // asked to end, not killed
    EXPECT_FALSE(IsProcessRunning(m_table, name));
    EXPECT_FALSE(TerminateProcessById(m_table, child.id()));  // already gone
    EXPECT_FALSE(TerminateProcessById(m_table, 0));
}

TEST_F(ProcessControlTest, OfTwoProcessesOnlyTheFirstIsEnded) {
    const std::string name = "Kwu-" + std::filesystem::path(m_dir.path()).filename().string() + ".exe";
    // Same file name in two folders: both count.
    SleepingChild first(copyOfSleep("one", name));
    SleepingChild second(copyOfSleep("two", name));
    ASSERT_LT(first.id(), second.id()) << "ids are expected to rise";
    const std::uint32_t found = FindProcessId(m_table, name);
    EXPECT_EQ(found, first.id());
    ASSERT_TRUE(TerminateProcessById(m_table, found));
    EXPECT_EQ(first.waitForSignal(), SIGTERM);
    EXPECT_TRUE(second.running());
    EXPECT_TRUE(IsProcessRunning(m_table, name));
    EXPECT_EQ(FindProcessId(m_table, name), second.id());
}

TEST_F(ProcessControlTest, AnEndedButUnreapedProcessIsNotListed) {
    const std::string name = "Kwu-" + std::filesystem::path(m_dir.path()).filename().string();
    SleepingChild child(copyOfSleep("z", name));
    ::kill(static_cast<pid_t>(child.id()), SIGKILL);
    // Not reaped: a zombie, which /proc still shows (state "Z" once the kill has taken effect).
    const auto zombie = [&child] {
        std::ifstream stat("/proc/" + std::to_string(child.id()) + "/stat");
        const std::string line(std::istreambuf_iterator<char>(stat), {});
        const std::size_t end = line.rfind(')');
        return end != std::string::npos && line.compare(end, 4, ") Z ") == 0;
    };
    for (int i = 0; i < 6000 && !zombie(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(zombie());
    EXPECT_FALSE(IsProcessRunning(m_table, name));
    EXPECT_FALSE(TerminateProcessById(m_table, child.id()));
}

TEST_F(ProcessControlTest, SnapshotIsInAscendingIdOrderAndNamesThisProcess) {
    const auto entries = m_table.snapshot();
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].id, entries[i].id);
    const auto self = static_cast<std::uint32_t>(::getpid());
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    bool seen = false;
    for (const auto& entry : entries)
        if (entry.id == self) seen = entry.executableName == exe;
    EXPECT_TRUE(seen);
}

TEST(ProcessControlFake, FirstMatchInSnapshotOrder) {
    FakeProcessTable table;
    table.add(900, "explorer.exe");
    table.add(40, "KWUARIA2C.EXE");
    table.add(12, "KwuAria2c.exe");
    EXPECT_EQ(FindProcessId(table, "Kwuaria2c.exe"), 40u);
    EXPECT_TRUE(TerminateProcessById(table, 40));
    EXPECT_EQ(FindProcessId(table, "Kwuaria2c.exe"), 12u);
    EXPECT_FALSE(TerminateProcessById(table, 40));
    EXPECT_FALSE(TerminateProcessById(table, 0));
    EXPECT_EQ(table.terminated(), std::vector<std::uint32_t>{40});
}

}  // namespace
}  // namespace ovelin::platform
