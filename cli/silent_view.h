#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue_view.h"

namespace ovelin::cli {

// A catalogue view for the commands: they print results, not the panel's progress.
class SilentView : public catalogue::CatalogueView {
  public:
    void setPanelGeometry(catalogue::PanelGeometry) override {}
    void setPanelState(catalogue::PanelState) override {}
    void showCataloguePage() override {}
    void setCategories(const std::vector<std::string>&) override {}
    void showTiles(const std::vector<catalogue::EntryTile>&) override {}
    void showRows(const std::vector<catalogue::EntryRow>&) override {}
};

}  // namespace ovelin::cli
