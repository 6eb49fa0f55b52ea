#pragma once

#include "download/failure_cause.h"
#include "download/job_runner.h"

namespace ovelin::download {

// What an aria2 run that ended short of completion says about the job, when nobody asked it to stop.
enum class FailureKind {
    // The file was republished: a continued partial's control file records another total length
    // than the server now serves. That partial can never be finished.
    LengthChanged,
    // The way to the server failed (refused, reset, cut off, timed out, a 5xx answer): the same
    // attempt may well get through a little later, continuing what is on disk.
    Transport,
    // Anything else (an address that is gone, a full disk, a refused certificate, aria2 missing).
    Other,
};

// Read from aria2's exit status and what it printed (see its manual, "EXIT STATUS": 2 time-out,
// 6 network problem, 29 the server is overloaded or in maintenance, 22 an unsuccessful HTTP answer,
// 1 "unknown", where its message names a refused or reset connection or an early end of the body).
FailureKind ClassifyFailure(const JobResult& result);

// The run as FailureCause reads it; it refers to `result`'s output.
Aria2Ending Aria2EndingOf(const JobResult& result, bool viaProxy = false);

}  // namespace ovelin::download
