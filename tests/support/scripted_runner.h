#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "download/aria2_command.h"
#include "download/job_runner.h"
#include "platform/file_system.h"

namespace ovelin::testing {

// Stands in for aria2 in tests of the download queue, for what neither Linux nor Wine can show
// (a drive D: with a chosen free space): each run ends when the test says so, the way aria2 ends
// (its summary with or without the completion legend, its exit status), leaving on the file
// system what aria2 leaves. Starts and stop requests go to `log`.
class ScriptedRunner : public download::JobRunner {
  public:
    enum class Ending {
        Completed,  // the file is complete under its -o name; status 0
        Failed,     // aria2 reports an error; status 1, nothing written
        Stopped,    // aria2 saw a stop request: the partial and its control file stay; status 7
        Lost,       // the connection was lost: the partial and its control file stay; status 1
        Killed,     // aria2 was ended by a signal before it wrote anything
    };

    ScriptedRunner(std::vector<std::string>& log, platform::FileSystem& files) : m_log(log), m_files(files) {}

    void start(const std::string&, const std::vector<std::string>& arguments, const std::string&, ChunkSink,
               FinishedHandler finished) override {
        if (m_pending) {
            ADD_FAILURE() << "a job started while another one runs";
        }
        // The address follows "-o NAME" in aria2's arguments.
        m_log.push_back("aria2 " + (arguments.size() > 2 ? arguments[2] : std::string("?")));
        ++m_starts;
        m_pending = std::move(finished);
        m_written.clear();
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "-o") m_written = arguments[i + 1];
        }
        for (const std::string& argument : arguments) {
            if (argument.starts_with("--dir=")) m_written = argument.substr(6) + m_written;
        }
    }
    void stop() override {
        if (m_pending) m_log.push_back("aria2 stop");
    }

    bool running() const { return m_pending.has_value(); }
    int starts() const { return m_starts; }
    // The file the running aria2 writes (--dir and -o).
    const std::string& written() const { return m_written; }

    void finish(bool completed) { finish(completed ? Ending::Completed : Ending::Failed); }
    void finish(Ending ending) {
        ASSERT_TRUE(m_pending) << "no job runs";
        FinishedHandler finished = std::move(*m_pending);
        m_pending.reset();
        const std::string summary =
            "\n12/12 21:59:37 [NOTICE] Download complete: D:/OSDownload/x\n\nDownload Results:\n"
            "gid   |stat|avg speed  |path/URI\n======+====+===========+=======================\n";
        download::JobResult result;
        result.ending = download::JobResult::Ending::Exited;
        switch (ending) {
            case Ending::Completed:
                m_files.writeFile(m_written, "downloaded");
                result.exitStatus = 0;
                result.output = summary +
                                "8a1b2c|OK  |   1.2MiB/s|D:/OSDownload/x\n\nStatus Legend:\n"
                                "(OK):download completed.\n";
                break;
            case Ending::Failed:
                result.exitStatus = 1;
                result.output = summary +
                                "8a1b2c|ERR |       0B/s|http://127.0.0.1:9/x\n\nStatus Legend:\n"
                                "(ERR):error occurred.\n";
                break;
            case Ending::Stopped:
                m_files.writeFile(m_written, "part");
                m_files.writeFile(m_written + ".aria2", "control");
                result.exitStatus = download::kAria2StoppedStatus;
                result.output = summary +
                                "8a1b2c|INPR|   1.2MiB/s|D:/OSDownload/x\n\nStatus Legend:\n"
                                "(INPR):download in-progress.\n";
                break;
            case Ending::Lost:
                m_files.writeFile(m_written, "part");
                m_files.writeFile(m_written + ".aria2", "control");
                result.exitStatus = 1;
                result.output = "Exception: [DownloadCommand.cc:234] errorCode=1 Got EOF from the server.\n" +
                                summary +
                                "8a1b2c|ERR |       0B/s|D:/OSDownload/x\n\nStatus Legend:\n"
                                "(ERR):error occurred.\n";
                break;
            case Ending::Killed:
                result.ending = download::JobResult::Ending::Crashed;
                break;
        }
        finished(result);
    }

  private:
    std::vector<std::string>& m_log;
    platform::FileSystem& m_files;
    std::optional<FinishedHandler> m_pending;
    int m_starts = 0;
    std::string m_written;
};

}  // namespace ovelin::testing
