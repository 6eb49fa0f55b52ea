#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/expected_checksum.h"

namespace ovelin::download {

// One queued download, filled from a catalogue entry.
struct DownloadJob {
    std::string url;        // the address chosen for this machine, as the catalogue has it (untrimmed)
    std::string file;       // the entry's "File": name (or path) below the download folder
    std::string entryName;  // the entry's section name; used in every message about the job
    // The catalogue's checksum for this address; none: no check.
    std::optional<catalogue::ExpectedChecksum> checksum;
    std::int32_t mode = 1;  // verification mode; always 1, changes nothing
    // The download folder of this job; empty: the folder current when the job starts. An
    // unfinished job continued after a restart goes on in the folder where its partial lies.
    std::string folder{};
};

// The jobs of the current request, in the order they run.
using JobQueue = std::vector<DownloadJob>;

}  // namespace ovelin::download
