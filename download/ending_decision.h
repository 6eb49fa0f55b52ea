#pragma once

#include "download/job_runner.h"

namespace ovelin::download {

// What the queue does once aria2 has ended, and whether the files of the attempt go first.
enum class EndingStep {
    Cancelled,  // the request ends cancelled
    Paused,     // the job pauses
    Publish,    // the complete file takes the target's name
    Verify,     // the complete file is checked against the catalogue's checksum first
    Restart,    // the continued partial was of another release: it goes, aria2 starts afresh
    Wait,       // the way to the server failed: the job is tried again after a wait, if one is left
    Fail,       // the job failed
};

struct EndingDecision {
    EndingStep step = EndingStep::Fail;
    bool dropFiles = false;  // the partial, its control file and its record are deleted
};

// What the queue knew when aria2 ended.
struct EndingFacts {
    bool cancelAsked = false;  // Cancel() (or a close) asked aria2 to stop
    bool pauseAsked = false;   // Pause() did
    bool hasChecksum = false;  // the catalogue gives one for the job
    bool continued = false;    // aria2 continued a kept partial ...
    bool restarted = false;    // ... or began afresh after one was refused
    bool controlFile = false;  // aria2's control file is beside the partial now
    bool partial = false;      // the partial is there now
};

// A stop that was asked for keeps whatever aria2 left on disk, however it ended (stopped as asked,
// killed past the stop limit, or ended before it could take the request): its control file decides
// later whether it can be continued. Only a file that aria2 completed although it was cancelled
// goes, never checked or published, and the program's own record when aria2 wrote nothing beside it. Without
// a stop, a file short of completion goes only when nothing can continue it (no control file); another
// release's partial restarts once; a transport failure waits; anything else fails, keeping what can be
// continued.
EndingDecision DecideEnding(const JobResult& result, const EndingFacts& facts);

}  // namespace ovelin::download
