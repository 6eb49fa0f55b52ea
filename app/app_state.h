#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/icon_grid.h"
#include "ui/tree_painter.h"

namespace ovelin::app {

// The process-wide state. One object, built once by the composition root before the first
// window opens and released when the program ends. Members are declared (and so constructed)
// in the order the program needs: the INI reader, the grid, the job queue with its current
// job, then the tree painter.
class AppState {
  public:
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    static constexpr const char* kDefaultProductTitle = "Ovelin软件商店";

    std::string productTitle = kDefaultProductTitle;  // caption and banner
    std::string catalogueSource;                      // URL or local file of the catalogue
    std::string workDir;                              // catalogue copy, icon cache, aria2 copy
    int downloadMode = 0;                             // 1 tiles, 2 check list
    std::string gridFontName = "simsun";
    std::uint32_t imagingToken = 0;
    std::uint32_t abandonedProcessId = 0;

    ui::IconGrid grid;
    ui::TreePainter painter;
};

}  // namespace ovelin::app
