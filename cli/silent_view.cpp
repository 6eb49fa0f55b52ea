/*
 * Loads the catalogue for the headless commands; a failed load becomes messages on standard error
 * and an empty result.
 */
#include "cli/silent_view.h"

#include <iostream>

namespace ovelin::cli {

std::optional<catalogue::LoadResult> LoadForCommand(catalogue::CatalogueLoader& loader) {
    // Both settings are made before LoadCatalogue.
    loader.SetIconsWanted(false);
    loader.SetFirstCategoryFilled(false);  // the commands read the entries they print themselves
    catalogue::LoadResult result = loader.LoadCatalogue();
    // Only a service state of exactly "1" counts as usable; anything else, empty included, is
    // refused.
    if (result.serviceState != "1") {
        std::cerr << catalogue::panelText(result.state) << "\n";
        if (!result.failureCause.empty()) std::cerr << result.failureCause << "\n";
        return std::nullopt;
    }
    return result;
}

}  // namespace ovelin::cli
