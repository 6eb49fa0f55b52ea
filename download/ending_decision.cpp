/*
 * Turns how aria2 ended, and what the queue knew then, into one ending step and whether the
 * attempt's files go. A stop request is checked before completion, and completion before a pause.
 * Only an unasked end is classified as a failure.
 */
#include "download/ending_decision.h"

#include "download/aria2_summary.h"
#include "download/failure_kind.h"

namespace ovelin::download {

EndingDecision DecideEnding(const JobResult& result, const EndingFacts& facts) {
    const bool completed = IsDownloadCompleted(result);
    const bool nothingWritten = !facts.partial && !facts.controlFile;
    if (facts.cancelAsked) return {EndingStep::Cancelled, completed || nothingWritten};
    if (completed) return {facts.hasChecksum ? EndingStep::Verify : EndingStep::Publish, false};
    if (facts.pauseAsked) return {EndingStep::Paused, nothingWritten};
    const bool drop = !facts.controlFile;
    switch (ClassifyFailure(result)) {
        case FailureKind::LengthChanged:
            // A continued partial of another release restarts once; after a restart, the same
            // mismatch fails.
            if (facts.continued && !facts.restarted) return {EndingStep::Restart, true};
            return {EndingStep::Fail, drop};
        case FailureKind::Transport:
            return {EndingStep::Wait, drop};
        case FailureKind::Other:
            break;
    }
    return {EndingStep::Fail, drop};
}

}  // namespace ovelin::download
