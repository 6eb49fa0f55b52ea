#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/ini_file.h"
#include "download/download_job.h"
#include "storage/download_folder.h"
#include "ui/icon_grid.h"
#include "ui/tree_painter.h"

namespace ovelin::app {

// The process-wide state. One object, built once by the composition root before the first
// window opens and released when the program ends. The objects are declared (and so
// constructed) in the order the program needs: the INI reader, the grid, the job queue, then the
// tree painter. The download queue works on `JobQueue` and reads the catalogue through `Ini`; the
// close flows record `abandonedProcessId`; each load settles `CatalogueSource`. The catalogue
// loader (the loader thread, which keeps the fetched bytes only while it writes them to the
// catalogue copy) is built by the composition root once the work folder exists.
class AppState {
  public:
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    static constexpr const char* kDefaultProductTitle = "Ovelin软件商店";

    std::string ProductTitle = kDefaultProductTitle;  // caption and banner
    std::string CatalogueSource;                      // URL or local file of the catalogue
    std::string WorkDir;                              // catalogue copy, icon cache, aria2 copy
    storage::DownloadFolder DownloadDir;              // settled by every load, changed by the user
    std::atomic<int> DownloadMode = 0;                // 1 tiles, 2 check list; read by the loader
    std::string GridFontName = "simsun";
    std::uint32_t ImagingToken = 0;  // Qt needs no imaging start-up: stays 0
    std::uint32_t abandonedProcessId = 0;

    catalogue::IniFile Ini;  // the process's one INI reader
    ui::IconGrid Grid;
    download::JobQueue JobQueue;  // the jobs of the current download request
    ui::TreePainter Painter;
};

}  // namespace ovelin::app
