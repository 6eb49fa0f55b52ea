/*
 * Checks that a freshly built AppState holds its starting values: the product title and grid font,
 * empty paths and download folder, zeroed mode, token and process id, and an empty grid and job
 * queue.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

namespace ovelin::app {
namespace {

TEST(AppStateTest, StartsWithTheInitialValues) {
    AppState state;
    EXPECT_EQ(state.ProductTitle, "Ovelin软件商店");
    EXPECT_EQ(state.CatalogueSource, "");
    EXPECT_EQ(state.WorkDir, "");
    EXPECT_EQ(state.DownloadDir.get(), "");
    EXPECT_EQ(state.DownloadMode.load(), 0);
    EXPECT_EQ(state.GridFontName, "simsun");
    EXPECT_EQ(state.ImagingToken, 0u);
    EXPECT_EQ(state.abandonedProcessId, 0u);
    EXPECT_EQ(state.Grid.tileCount(), 0);
    EXPECT_TRUE(state.JobQueue.empty());
}

}  // namespace
}  // namespace ovelin::app
