#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "download/launcher.h"

namespace ovelin::testing {

// Records every start ("start PROGRAM [ARG|ARG]") and open ("open PATH") in `log`; the test says
// which files are programs and whether the system manages to start or open them.
class RecordingLauncher : public download::Launcher {
  public:
    explicit RecordingLauncher(std::vector<std::string>& log) : m_log(log) {}

    bool isExecutable(const std::string& path) const override { return executables.contains(path); }
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override {
        std::string line = "start " + program + " [";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            line += (i ? "|" : "") + arguments[i];
        }
        m_log.push_back(line + "]");
        return startSucceeds;
    }
    bool openWithDefaultApplication(const std::string& path) override {
        m_log.push_back("open " + path);
        return openSucceeds;
    }

    download::ProgramSignature signatureOf(const std::string& path) const override {
        const auto it = signatures.find(path);
        return it == signatures.end() ? download::ProgramSignature{} : it->second;
    }

    std::set<std::string> executables;
    std::map<std::string, download::ProgramSignature> signatures;  // none: the platform signs nothing
    bool startSucceeds = true;
    bool openSucceeds = true;

  private:
    std::vector<std::string>& m_log;
};

}  // namespace ovelin::testing
