#pragma once

#include <string>
#include <vector>

#include "download/download_history.h"
#include "download/launcher.h"

namespace ovelin::download {

// Whether a downloaded file may start at once after its download ("下载后运行软件"), or only
// once the user agrees. A file whose checksum failed never gets here: its job fails and the file
// is deleted.
struct RunCheck {
    // Why the user is asked, one line each; empty: the file starts at once.
    std::vector<std::string> doubts;
    // "发布者: NAME" when the program's signature names its publisher, else empty.
    std::string publisher;

    bool mustAsk() const { return !doubts.empty(); }
    // The question the window asks (its default answer is 否).
    std::string question() const;
    // The doubts on one line, for the command line.
    std::string reason() const;
};

// A program with a signature that is broken or missing, or a file the catalogue gave no checksum
// for, is started only when the user agrees; a verified file (and, where the platform signs
// programs, a validly signed program) starts at once.
RunCheck CheckBeforeRun(const std::string& entryName, ChecksumResult checksum, const ProgramSignature& signature);

}  // namespace ovelin::download
