#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovelin::download {

// How a child run ended, and everything it printed.
struct JobResult {
    enum class Ending {
        Exited,      // the child ended by itself; `exitStatus` holds its status
        NotStarted,  // the program could not be started (missing, not executable)
        Crashed,     // the child was ended by a signal it did not handle (SIGKILL, a crash)
    };
    Ending ending = Ending::NotStarted;
    int exitStatus = -1;  // meaningful only for Exited
    std::string output;   // standard output and error, merged, in arrival order

    bool exitedWith(int status) const { return ending == Ending::Exited && exitStatus == status; }
};

// Runs one child program with its standard output and error merged.
class JobRunner {
  public:
    using ChunkSink = std::function<void(const std::string& chunk)>;
    using FinishedHandler = std::function<void(const JobResult& result)>;

    virtual ~JobRunner() = default;

    // Starts `executable` with `arguments` (each its own argument, no shell) in `workingDirectory`
    // and returns at once.
    // Every chunk of output goes to `sink` in arrival order; when the child has ended and the pipe
    // is drained, `finished` gets the result with the whole output. A child that cannot start ends
    // as NotStarted with empty output. `finished` is never called from inside start().
    virtual void start(const std::string& executable, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, ChunkSink sink, FinishedHandler finished) = 0;

    // Asks the running child to end the polite way (SIGTERM), once: aria2 then saves its control
    // file and exits with its status 7. `finished` follows when it has ended. Nothing when no child
    // runs.
    virtual void stop() = 0;
};

}  // namespace ovelin::download
