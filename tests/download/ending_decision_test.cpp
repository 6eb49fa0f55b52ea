/*
 * Tests the two functions that judge an ended aria2 run. ClassifyFailure sorts a JobResult into
 * Transport, LengthChanged or Other from its ending and aria2's error lines. DecideEnding combines
 * a result with EndingFacts about requests and files on disk to give the next EndingStep and
 * whether the attempt's files are dropped. The helpers below build JobResults as a run would leave
 * them, so each table lists whole cases side by side.
 */
#include "download/ending_decision.h"

#include <gtest/gtest.h>

#include <string>

#include "download/failure_kind.h"

// What an aria2 run says about its job once it has ended: which failures are the way to the server
// (tried again by the program), and what the queue does with what is on disk.
namespace ovelin::download {
namespace {

// Builds a run that ended by itself, with the given exit status and captured output.
JobResult exited(int status, std::string output) {
    JobResult result;
    result.ending = JobResult::Ending::Exited;
    result.exitStatus = status;
    result.output = std::move(output);
    return result;
}

// Builds a killed run; only its ending is set.
JobResult crashed() {
    JobResult result;
    result.ending = JobResult::Ending::Crashed;
    return result;
}

// aria2's last error lines, as it prints them for each cause (taken from real runs).
const std::string kError = "Exception: [AbstractCommand.cc:351] errorCode=";
// Mimics an HTTP failure: aria2 exits with its error code and prints that code twice, next to the
// server's status. For example, http(503, 29) exits 29 with errorCode=29 and status=503 in the
// text, so the status and the code can vary separately.
JobResult http(int status, int code) {
    return exited(code,
                  kError + std::to_string(code) +
                      " URI=http://127.0.0.1:9/a.bin\n  -> [HttpSkipResponseCommand.cc:231] errorCode=" +
                      std::to_string(code) +
                      " The response status is not successful. status=" + std::to_string(status) + "\n");
}

// Codes alone do not decide: 500 and 403 both exit 22, yet only the 5xx counts as Transport, so
// the status text matters. A default JobResult, never started, counts as Other.
TEST(FailureKind, TheWayToTheServerIsToldFromWhatTheServerSaid) {
    const struct {
        const char* name;
        JobResult result;
        FailureKind kind;
    } cases[] = {
        {"503", http(503, 29), FailureKind::Transport},
        {"500", http(500, 22), FailureKind::Transport},
        {"502", http(502, 22), FailureKind::Transport},
        {"refused", exited(1, kError + "1 Failed to establish connection, cause: Connection refused\n"),
         FailureKind::Transport},
        {"reset", exited(1, kError + "1 Failed to receive data, cause: Connection reset by peer\n"),
         FailureKind::Transport},
        {"cut off", exited(1, kError + "1 Got EOF from the server.\n"), FailureKind::Transport},
        {"time-out", exited(2, kError + "2 Timeout.\n"), FailureKind::Transport},
        {"network problem", exited(6, kError + "6 Network problem has occurred.\n"), FailureKind::Transport},
        {"404", http(404, 3), FailureKind::Other},
        {"403", http(403, 22), FailureKind::Other},
        {"TLS", exited(1, kError + "1 SSL/TLS handshake failure: unable to get local issuer certificate\n"),
         FailureKind::Other},
        {"disk full", exited(9, kError + "9 No space left on device\n"), FailureKind::Other},
        {"name resolution", exited(19, kError + "19 Name resolution for x.invalid failed\n"),
         FailureKind::Other},
        {"republished",
         exited(1, kError + "1 Invalid range header. Request: 0-, Response: 0-99, total length mismatch\n"),
         FailureKind::LengthChanged},
        {"killed", crashed(), FailureKind::Other},
        {"not started", JobResult{}, FailureKind::Other},
        // An error line about a 5xx of another status does not make a 404 one.
        {"a status beside a refusal", exited(3, kError + "3 Resource not found. status=404\n"),
         FailureKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyFailure(c.result), c.kind) << c.name;
    }
}

// The run's ending, what the queue knew, and what it does next (and whether the attempt's files go
// first).
TEST(EndingDecision, AStopAskedForKeepsWhatIsOnDiskAndOnlyEvidenceDeletesIt) {
    // A clean finish: exit 0 and an OK row in aria2's Download Results table.
    const JobResult done =
        exited(0,
               "\nDownload Results:\ngid   |stat|avg speed  |path/URI\n"
               "======+====+===========+=======================\n"
               "8a1b2c|OK  |   1.2MiB/s|/d/a.bin\n\nStatus Legend:\n(OK):download completed.\n");
    // Exit 7 with the download's row still marked INPR, that is, unfinished.
    const JobResult stopped = exited(7, "gid|INPR|   1.2MiB/s|/d/a.bin\n");
    const JobResult lost = exited(1, kError + "1 Got EOF from the server.\n");
    const JobResult gone = http(404, 3);
    // Only the total length mismatch text marks a republished file; its exit status is the same 1
    // as a lost connection's.
    const JobResult republished = exited(1, kError + "1 total length mismatch\n");
    using S = EndingStep;
    // controlFile and partial mean that aria2's control file and the partial are on disk; facts
    // not named keep their defaults.
    const EndingFacts control{.controlFile = true, .partial = true};
    const EndingFacts cancel{.cancelAsked = true, .controlFile = true, .partial = true};
    const EndingFacts cancelNothingWritten{.cancelAsked = true};
    const EndingFacts cancelPartialOnly{.cancelAsked = true, .partial = true};
    const EndingFacts pause{.pauseAsked = true, .controlFile = true, .partial = true};
    const EndingFacts pauseNothingWritten{.pauseAsked = true};
    const EndingFacts pausePartialOnly{.pauseAsked = true, .partial = true};
    const EndingFacts continued{.continued = true, .controlFile = true, .partial = true};
    // A run that was itself the restart after a length change: a second mismatch then fails
    // instead of restarting again.
    const EndingFacts restarted{.continued = false, .restarted = true, .controlFile = true, .partial = true};
    const EndingFacts checked{.hasChecksum = true, .controlFile = true, .partial = true};
    const EndingFacts partialOnly{.partial = true};
    // A cancel always ends Cancelled and drops files only when nothing was written or the download
    // had already finished. A pause keeps files unless nothing was written, and a finish that beat
    // the pause is published. With no request, a lost connection waits and drops files only when
    // no control file lets aria2 continue.
    const struct {
        const char* name;
        JobResult result;
        EndingFacts facts;
        EndingDecision decision;
    } cases[] = {
        {"cancelled: stopped", stopped, cancel, {S::Cancelled, false}},
        {"cancelled: killed before it wrote anything", crashed(), cancelNothingWritten, {S::Cancelled, true}},
        {"cancelled: killed before its control file", crashed(), cancelPartialOnly, {S::Cancelled, false}},
        {"cancelled: failed meanwhile", lost, cancel, {S::Cancelled, false}},
        {"cancelled: finished before it saw the request", done, cancel, {S::Cancelled, true}},
        {"paused: stopped", stopped, pause, {S::Paused, false}},
        {"paused: killed past the stop limit", crashed(), pause, {S::Paused, false}},
        {"paused: killed before it wrote anything", crashed(), pauseNothingWritten, {S::Paused, true}},
        {"paused: killed before its control file", crashed(), pausePartialOnly, {S::Paused, false}},
        {"paused: failed meanwhile", gone, pause, {S::Paused, false}},
        {"paused: finished before it saw the request", done, pause, {S::Publish, false}},
        {"done", done, control, {S::Publish, false}},
        {"done with a checksum", done, checked, {S::Verify, false}},
        {"lost connection", lost, control, {S::Wait, false}},
        {"lost connection before aria2 wrote its control file", lost, partialOnly, {S::Wait, true}},
        {"404 keeps what can be continued", gone, control, {S::Fail, false}},
        {"killed by someone else keeps what can be continued", crashed(), control, {S::Fail, false}},
        {"a republished file's partial", republished, continued, {S::Restart, true}},
        {"a republished file after the restart", republished, restarted, {S::Fail, false}},
    };
    // Step and dropFiles are checked separately, and each failure names its case.
    for (const auto& c : cases) {
        const EndingDecision decision = DecideEnding(c.result, c.facts);
        EXPECT_EQ(decision.step, c.decision.step) << c.name;
        EXPECT_EQ(decision.dropFiles, c.decision.dropFiles) << c.name;
    }
}

}  // namespace
}  // namespace ovelin::download
