#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxy_source.h"
#include "platform/system_info.h"
#include "storage/proxy_choice.h"

namespace ovelin::cli {

struct DownloadCommand {
    std::vector<std::string> names;             // entries, in order
    std::string catalogueSource;                // settled like the window's
    std::optional<std::string> dirOverride;     // --dir: this run only, not stored
    bool runAfterDownload = false;              // --run (or --run-unchecked)
    bool runUnchecked = false;                  // --run-unchecked: also files with doubts
    bool resume = false;                        // --resume: the remembered unfinished jobs, no names
    std::optional<std::int64_t> speedLimit;     // --speed-limit: this run only, not stored
    std::optional<storage::ProxyChoice> proxy;  // --proxy: this run only, not stored
};

// `ovelin-store download`: loads the catalogue as the window does, then downloads the named
// entries through the window's download queue, runner and progress rules, with the messages
// printed and the progress on standard error. Needs a QCoreApplication. Exit code: 0 when
// every entry downloaded, 1 when any failed, 2 for an unknown entry name.
int RunDownloadCommand(const DownloadCommand& command, const platform::SystemInfo& system);

}  // namespace ovelin::cli
