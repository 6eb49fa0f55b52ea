#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "download/download_job.h"
#include "download/job_target.h"
#include "download/unfinished_jobs.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace ovelin::download {

// Makes this process the one owner of the current job's target, from the job's start until it
// ends (published, failed or cancelled; a paused job keeps it). Without it, a second window or the
// command line started on the same entry would take the first one's partial for a leftover and
// delete it, and the first would then publish what the second's aria2 still writes.
//
// The owner holds a lock file in the work folder named after the target (nothing is added to the
// download folder); the system lets go of it when its holder ends, a crash included, so a lock
// file left behind by a killed process is simply taken over. A target's temporary and control
// names share its lock: a job saving "x.bin.part" and one saving "x.bin" (whose temporary name
// that is) never run at once in two processes.
class TargetOwner {
  public:
    // `lockFolder`: where the lock files are kept (the work folder); empty: no lock is taken (a
    // queue that is alone with its folders, as in the tests of one queue). `unfinished`: the
    // records that a job's start may find stale; may be null.
    TargetOwner(std::string lockFolder, platform::FileSystem& fs, UnfinishedJobs* unfinished);

    // CheckJobTarget in the job's folder (a continued job's own, else `downloadDir`), then what
    // the job needs before its first step:
    //  - its folder: a continued job's folder must still be there (its partial lies there, and a
    //    removed drive's place must not get a new folder), a new job's is made; either failure
    //    leaves the unfinished record for a later start;
    //  - the lock of its target, held from here until release();
    //  - no file at the temporary or control name that the program did not write (a browser's
    //    unfinished "x.iso.part"): such a file is never continued, replaced or deleted;
    //  - the unfinished records of the same entry and folder that name another target (the
    //    entry's "File" has changed since) are forgotten, with the partial each names when the
    //    program wrote it and no other process owns that target now.
    // The failure is as CheckJobTarget's; the failures found here come without a target and hold
    // nothing.
    TargetCheck claim(const DownloadJob& job, const std::string& downloadDir,
                      const std::vector<TakenTarget>& taken);

    // Lets go of the target (nothing when none is held).
    void release() { m_lock.release(); }
    bool owns() const { return m_lock.held(); }

    // The lock file of `target` in `lockFolder`: one name for the target and for each of its
    // temporary and control names, the same in every process of the program.
    static std::string lockPath(std::string_view lockFolder, std::string_view target, char separator);

  private:
    TargetCheck refuse(std::string failure);
    void dropStale(const DownloadJob& job, const JobTarget& target);

    std::string m_lockFolder;
    platform::FileSystem& m_fs;
    UnfinishedJobs* m_unfinished;
    platform::FileLock m_lock{platform::FileLock::Status::Released, {}};
};

}  // namespace ovelin::download
