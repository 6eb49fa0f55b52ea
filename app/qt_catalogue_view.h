#pragma once

#include <QObject>
#include <condition_variable>
#include <mutex>

#include "catalogue/catalogue_view.h"

namespace ovelin::ui {
class IconGrid;
}

namespace ovelin::app {

class MainWindow;

// The catalogue loader's view on the main window's widgets. Calls made on the window thread
// act at once; calls from the loader's thread are queued to the window thread and wait until
// they have been carried out. shutDown() (on the window thread, before the loader is stopped)
// releases a waiting call and makes later ones return without touching any widget, so that
// stopping the loader never waits for the window thread that is stopping it.
class QtCatalogueView : public QObject, public catalogue::CatalogueView {
    Q_OBJECT
  public:
    QtCatalogueView(MainWindow& window, ui::IconGrid& grid);
    ~QtCatalogueView() override;

    void shutDown();

    void setPanelGeometry(catalogue::PanelGeometry geometry) override;
    void setPanelState(catalogue::PanelState state) override;
    void setPanelFailure(const std::string& cause) override;
    void showCataloguePage() override;
    void setCategories(const std::vector<std::string>& names) override;
    void showTiles(const std::vector<catalogue::EntryTile>& tiles) override;
    void showRows(const std::vector<catalogue::EntryRow>& rows) override;
    void showTileIcon(std::size_t index, const std::string& icon) override;
    void showRowIcon(std::size_t index, const std::string& iconFile) override;
    void showSearchCounts(const std::vector<std::size_t>& counts) override;

  private:
    template <typename Work>
    void onWindowThread(Work&& work);

    MainWindow& m_window;
    ui::IconGrid& m_grid;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_closed = false;
};

}  // namespace ovelin::app
