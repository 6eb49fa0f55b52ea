#include "runtime/progress_ticker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace ovelin::runtime {
namespace {

// What the ticker asks about the download's processes, set by the test.
struct Processes : OwnAria2, download::ChecksumVerifier {
    bool running() const override { return aria2; }
    std::uint32_t end() override { return 0; }
    void endAgain(std::uint32_t) override {}
    void start(const std::string&, platform::DigestAlgorithm, Progress, Finished) override {}
    void stop() override {}
    bool isRunning() const override { return checking; }

    bool aria2 = false;
    bool checking = false;
};

constexpr std::string_view kReadout = "[#2089b0 1.2MiB/4.5MiB(26%) CN:16 DL:1.2MiB ETA:3s]";

// The labels move only while our aria2 runs or the checksum check after it does: another
// download of the same name, or none, shows nothing.
TEST(ProgressTicker, ReadsOnlyWhileThisDownloadRuns) {
    struct Case {
        const char* name;
        bool aria2;
        bool checking;
        bool moves;
    };
    const Case cases[] = {
        {"nothing runs", false, false, false},
        {"aria2 runs", true, false, true},
        {"the check after aria2 runs", false, true, true},
    };
    for (const Case& c : cases) {
        Processes processes;
        processes.aria2 = c.aria2;
        processes.checking = c.checking;
        download::ProgressMonitor monitor;
        ProgressTicker ticker(nullptr, processes, processes, monitor, [] {});
        download::ProgressLabels labels;
        const std::optional<int> bar = ticker.read(kReadout, labels);
        EXPECT_EQ(bar.has_value(), c.moves) << c.name;
        EXPECT_EQ(labels.percent, c.moves ? "26%" : "") << c.name;
    }
}

// The window's timer is driven at the tick's pace and calls through the ticker only while the
// ticker lives: the window keeps its timer after the download page's controller has gone.
TEST(ProgressTicker, DrivesTheWindowsTimerWhileItLives) {
    Processes processes;
    download::ProgressMonitor monitor;
    QTimer windowTimer;
    int ticks = 0;
    auto ticker =
        std::make_unique<ProgressTicker>(&windowTimer, processes, processes, monitor, [&] { ++ticks; });
    EXPECT_FALSE(ticker->isActive());
    ticker->start();
    EXPECT_TRUE(windowTimer.isActive());
    EXPECT_EQ(windowTimer.interval(), ProgressTicker::kPeriodMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 30000));
    ticker->stop();
    EXPECT_FALSE(windowTimer.isActive());

    ticker->start();
    ticker.reset();
    const int before = ticks;
    QSignalSpy timeouts(&windowTimer, &QTimer::timeout);
    ASSERT_TRUE(timeouts.wait(30000));
    EXPECT_EQ(ticks, before);
}

}  // namespace
}  // namespace ovelin::runtime
