#include "app/qt_catalogue_view.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <memory>

#include "app/check_list_icon.h"
#include "app/main_window.h"
#include "catalogue/entry_order.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"
#include "ui/status_panel.h"

namespace ovelin::app {

namespace {

ui::StatusPanel::State panelState(catalogue::PanelState state) {
    switch (state) {
        case catalogue::PanelState::Loading:
            return ui::StatusPanel::State::Loading;
        case catalogue::PanelState::Maintenance:
            return ui::StatusPanel::State::Maintenance;
        case catalogue::PanelState::Withdrawn:
            return ui::StatusPanel::State::Withdrawn;
        case catalogue::PanelState::Failed:
            return ui::StatusPanel::State::Failed;
        case catalogue::PanelState::Empty:
            return ui::StatusPanel::State::Empty;
        case catalogue::PanelState::NoMatch:
            return ui::StatusPanel::State::NoMatch;
        case catalogue::PanelState::Hidden:
            break;
    }
    return ui::StatusPanel::State::Hidden;
}

}  // namespace

QtCatalogueView::QtCatalogueView(MainWindow& window, ui::IconGrid& grid) : m_window(window), m_grid(grid) {}

QtCatalogueView::~QtCatalogueView() {
    shutDown();
}

void QtCatalogueView::shutDown() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_done.notify_all();
}

template <typename Work>
void QtCatalogueView::onWindowThread(Work&& work) {
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return;
        }
    }
    // The queued call runs on the window thread, as does shutDown(): it either runs before the
    // shut-down or sees m_closed and leaves `work` (which lives on the waiting thread) alone.
    auto finished = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        this,
        [this, finished, &work] {
            {
                std::lock_guard lock(m_mutex);
                if (m_closed) {
                    return;
                }
            }
            work();
            {
                std::lock_guard lock(m_mutex);
                *finished = true;
            }
            m_done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return *finished || m_closed; });
}

void QtCatalogueView::setPanelGeometry(catalogue::PanelGeometry geometry) {
    onWindowThread([&] {
        m_window.statusPanel()->setPlacement(geometry == catalogue::PanelGeometry::Full
                                                 ? ui::StatusPanel::Placement::Full
                                                 : ui::StatusPanel::Placement::Right);
    });
}

// The download page is shown only while a request runs; what the catalogue does meanwhile (a
// category picked, the mode switched) changes the catalogue page beneath it and never covers the
// progress and the cancel button. The main window brings the panel back with the catalogue page.
void QtCatalogueView::setPanelState(catalogue::PanelState state) {
    onWindowThread([&] {
        ui::StatusPanel* panel = m_window.statusPanel();
        panel->setState(panelState(state));
        if (m_window.tabs()->currentIndex() == 1) panel->hide();
        m_window.raiseSearchBox();
    });
}

void QtCatalogueView::setPanelFailure(const std::string& cause) {
    onWindowThread([&] { m_window.statusPanel()->setFailed(QString::fromStdString(cause)); });
}

void QtCatalogueView::showCataloguePage() {
    onWindowThread([&] {
        if (m_window.tabs()->currentIndex() != 1) m_window.tabs()->setCurrentIndex(0);
    });
}

void QtCatalogueView::setCategories(const std::vector<std::string>& names) {
    onWindowThread([&] {
        QTreeWidget* tree = m_window.categoryTree();
        // The load shows the first category itself: the tree's own change must not ask for it
        // a second time.
        const QSignalBlocker quiet(tree);
        tree->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(names.size()));
        for (const std::string& name : names) {
            auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
            // The name itself, for the picks: a search adds its count to the text.
            item->setData(0, Qt::UserRole, QString::fromStdString(name));
            items.append(item);
        }
        tree->addTopLevelItems(items);
        if (!items.isEmpty()) {
            tree->setCurrentItem(items.first());
        }
        // Asked now, the search follows the load's first category and replaces it.
        m_window.repeatSearch();
    });
}

void QtCatalogueView::showTiles(const std::vector<catalogue::EntryTile>& tiles) {
    onWindowThread([&] {
        m_grid.ClearTiles();
        for (const catalogue::EntryTile& tile : tiles) {
            m_grid.AddTile(tile.icon, tile.title, tile.detail, tile.kind);
        }
    });
}

void QtCatalogueView::showRows(const std::vector<catalogue::EntryRow>& rows) {
    onWindowThread([&] {
        auto* list = static_cast<ui::EntryCheckList*>(m_window.checkList());
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(rows.size()));
        for (const catalogue::EntryRow& row : rows) {
            QTreeWidgetItem* item = ui::EntryCheckList::newRow();
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            item->setIcon(0, CheckListIconFromFile(row.iconFile));
            item->setText(1, QString::fromStdString(row.name));
            item->setText(2, QString::fromStdString(row.time));
            item->setText(3, QString::fromStdString(row.size));
            item->setText(4, QString::fromStdString(row.describe));
            // Sorted by the date and size the texts name; the name sorts by its text.
            if (const auto date = catalogue::DateOrder(row.time))
                item->setData(2, ui::EntryCheckList::kSortKeyRole, static_cast<double>(*date));
            if (const auto bytes = catalogue::SizeInBytes(row.size))
                item->setData(3, ui::EntryCheckList::kSortKeyRole, *bytes);
            items.append(item);
        }
        list->replaceRows(items);
    });
}

void QtCatalogueView::showSearchCounts(const std::vector<std::size_t>& counts) {
    onWindowThread([&] { m_window.showSearchCounts(counts); });
}

void QtCatalogueView::showTileIcon(std::size_t index, const std::string& icon) {
    onWindowThread([&] { m_grid.SetTileIcon(static_cast<int>(index), icon); });
}

void QtCatalogueView::showRowIcon(std::size_t index, const std::string& iconFile) {
    onWindowThread([&] {
        auto* list = static_cast<ui::EntryCheckList*>(m_window.checkList());
        // By its place in the fill: sorting may have moved the row. Setting the icon repaints
        // that row only.
        if (QTreeWidgetItem* row = list->rowInFillOrder(index))
            row->setIcon(0, CheckListIconFromFile(iconFile));
    });
}

}  // namespace ovelin::app
