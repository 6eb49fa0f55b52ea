#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string_view>

#include "download/checksum_verifier.h"
#include "download/progress_monitor.h"
#include "runtime/own_aria2.h"

namespace ovelin::runtime {

// The progress tick of a running download, for the window and the command line alike: while a
// job runs, `tick` is called twice a second, and read() turns aria2's newest output into the
// progress labels through the progress monitor. Only the aria2 this process started counts as
// running (another download of the same name has nothing to show here), and a checksum check
// after aria2 has ended is part of the download.
class ProgressTicker : public QObject {
  public:
    static constexpr int kPeriodMs = 500;

    // `timer`: the timer to drive (the window's "时钟1", which the window owns and the close flow
    // stops); null: one of the ticker's own.
    ProgressTicker(QTimer* timer, const OwnAria2& aria2, const download::ChecksumVerifier& verifier,
                   download::ProgressMonitor& monitor, std::function<void()> tick);

    void start();
    void stop();
    bool isActive() const;

    // One reading: `labels` updated in place; the bar percent when the bar moves.
    std::optional<int> read(std::string_view newestChunk, download::ProgressLabels& labels);

  private:
    QPointer<QTimer> m_timer;
    const OwnAria2& m_aria2;
    const download::ChecksumVerifier& m_verifier;
    download::ProgressMonitor& m_monitor;
};

}  // namespace ovelin::runtime
