#pragma once

#include "download/job_target.h"
#include "platform/file_size_probe.h"

namespace ovelin::download {

// One attempt at the current job, from its target checks to its end. A job that is retried,
// or the next job, begins a fresh attempt; pausing and resuming keep it.
struct JobAttempt {
    JobTarget target;             // empty path until the checks have settled it
    platform::ServedFile served;  // what the size query learned about the served file
    bool continued = false;       // aria2 continues a kept partial
    bool restarted = false;       // the kept partial was rejected and the download began afresh
    bool unconfirmed = false;     // continued on the strength of the catalogue's checksum alone
    bool alreadyThere = false;    // the target already held the verified file: nothing downloaded
    bool recorded = false;        // the history has this attempt's record
    bool viaProxy = false;        // aria2 was given a proxy for this attempt

    bool settled() const { return !target.path.empty(); }
};

}  // namespace ovelin::download
