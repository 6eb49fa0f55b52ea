#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_loader.h"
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

// Loads the catalogue as the commands want it, without pictures. A catalogue that cannot be used
// is told on standard error (the panel's text and the cause) and gives nothing.
std::optional<catalogue::LoadResult> LoadForCommand(catalogue::CatalogueLoader& loader);

}  // namespace ovelin::cli
