/*
 * Builds the catalogue page of the main window and keeps its two views in step: a tile list for
 * single-task mode, and a five-column check list with a select-all box and a download button for
 * multi-task mode; showMode shows one of the two sets. A private delegate fixes the check list's
 * row height and paints a mark at the right edge of the name cell from two item data roles.
 * Ticking starts at the select-all box or at the list's tick-all request, runs through tickAll,
 * and tickedEntries reads the result back by name. Row insertions in either view's model are
 * forwarded as entriesAdded, so a listener can call showDownloadedMarks. placeControls runs again
 * on every move and resize because positions are computed against the tab control.
 */
#include "app/catalogue_page.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <algorithm>

#include "ui/control_setup.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"
#include "ui/picture_button.h"

namespace ovelin::app {

namespace {

using ui::ControlRole;
using ui::Named;

// The check list's rows are as tall as its 32 x 32 image list, picture or not, so that the
// check boxes of neighbouring rows do not touch.
class ImageListRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style's own height is raised to the view's icon height, so a text-only row of, say, 20
    // pixels becomes 32 tall under the 32 × 32 icon size the page sets.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The parent is the view the delegate was created for; with a parent of any other kind the
        // style's size stands unchanged.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(parent())) {
            size.setHeight(std::max(size.height(), view->iconSize().height()));
        }
        return size;
    }
    // The name column of a downloaded entry ends in a small green "已下载" mark; an entry in the
    // download queue shows its state there instead ("排队中", "下载中 42 %", "已暂停", "失败").
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The standard cell is painted first, so the mark is drawn over the cell's text rather
        // than under it.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != ui::EntryCheckList::kNameColumn) {
            return;
        }
        const QString queueState = index.data(ui::EntryCheckList::kQueueStateRole).toString();
        // Nothing is drawn when the row is neither queued nor downloaded. A queue state takes
        // priority over the downloaded flag, so a queued row that was downloaded before shows its
        // state.
        if (queueState.isEmpty() && !index.data(ui::EntryCheckList::kDownloadedRole).toBool()) {
            return;
        }
        const QString text = queueState.isEmpty() ? QStringLiteral("已下载") : queueState;
        QColor colour(30, 120, 50);
        if (!queueState.isEmpty()) {
            // Only the exact text "失败" gets its own colour; every other queue state shares one
            // colour, and the downloaded mark keeps the first one.
            colour = queueState == QStringLiteral("失败") ? QColor(180, 30, 30) : QColor(20, 90, 170);
        }
        QFont font = option.font;
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        // The badge is the text's advance plus 4 pixels on each side and 16 pixels tall, centred
        // vertically, ending 2 pixels inside the cell's right edge; a text 40 pixels wide gives a
        // 48 × 16 rectangle.
        const int width = metrics.horizontalAdvance(text) + 8;
        const QRect mark(option.rect.right() - width - 2, option.rect.center().y() - 8, width, 16);
        // Saving and restoring the painter keeps the font and pen changes from leaking into the
        // cells painted after this one.
        painter->save();
        painter->setFont(font);
        painter->fillRect(mark, colour);
        painter->setPen(Qt::white);
        painter->drawText(mark, Qt::AlignCenter, text);
        painter->restore();
    }
};

}  // namespace

// The tab control must exist before the page is built: the page adds itself as a tab at once, and
// placeControls at the end maps positions against that tab control.
CataloguePage::CataloguePage(QTabWidget* tabs) : m_tabs(tabs) {
    setObjectName(QStringLiteral("系统选择"));
    ui::SetWhiteBackground(this);
    m_tabs->addTab(this, QStringLiteral("系统选择"));

    m_tileList = Named(new QListWidget(this), ControlRole::TileList);

    m_checkList = Named(new ui::EntryCheckList(this), ControlRole::CheckList);
    // A tick-all request from the list also checks the select-all box, so the box agrees with the
    // rows.
    connect(m_checkList, &ui::EntryCheckList::tickAllRequested, this, [this] {
        m_selectAll->setChecked(true);
        tickAll(true);
    });
    m_checkList->setColumnCount(5);
    m_checkList->setHeaderLabels({QString(), QStringLiteral("软件名称"), QStringLiteral("日期"),
                                  QStringLiteral("大小"), QStringLiteral("描述")});
    // Pixel widths of the tick, name, date, size and description columns; they sum to 590, within
    // the 608 pixels the list is given.
    const int widths[] = {50, 190, 100, 60, 190};
    for (int column = 0; column < 5; ++column) {
        m_checkList->setColumnWidth(column, widths[column]);
        m_checkList->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // With last-section stretching off, the description column keeps its 190 pixels instead of
    // filling the remaining width.
    m_checkList->header()->setStretchLastSection(false);
    m_checkList->setRootIsDecorated(false);
    m_checkList->setIconSize(QSize(32, 32));
    // The delegate is parented to the list, which owns it and lets sizeHint read the list's icon
    // size.
    m_checkList->setItemDelegate(new ImageListRowDelegate(m_checkList));
    // Uniform heights let the view size every row from one row, which holds because the delegate
    // gives each row the same height.
    m_checkList->setUniformRowHeights(true);
    // Name, date and size sort by a header click or Ctrl+1, Ctrl+2, Ctrl+3.
    m_checkList->setSortableColumns({ui::EntryCheckList::kNameColumn, 2, 3});

    m_selectAll = Named(new QCheckBox(QStringLiteral("全选"), this), ControlRole::SelectAllBox);
    // Connected to clicked rather than toggled, so the setChecked call in the tick-all handler
    // does not run tickAll a second time.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] { tickAll(m_selectAll->isChecked()); });

    m_downloadButton = Named(new ui::PictureButton(this), ControlRole::DownloadSelectedButton);
    m_downloadButton->setBuiltInPictures("download_button");
    connect(m_downloadButton, &QAbstractButton::clicked, this, &CataloguePage::downloadSelectedClicked);

    // Tiles and rows filled later get their marks as soon as they are there.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_tileList), static_cast<QAbstractItemView*>(m_checkList)}) {
        // The connection is made to each view's model as it is now, so insertions reach
        // entriesAdded only while that model stays set on the view.
        connect(view->model(), &QAbstractItemModel::rowsInserted, this, &CataloguePage::entriesAdded);
    }
    placeControls();
}

void CataloguePage::showMode(bool multiTask) {
    // Both views start at the same top-left corner of the tab control, so exactly one of them is
    // visible at a time.
    m_tileList->setVisible(!multiTask);
    m_checkList->setVisible(multiTask);
    m_selectAll->setVisible(multiTask);
    m_downloadButton->setVisible(multiTask);
}

std::vector<std::string> CataloguePage::tickedEntries() const {
    std::vector<std::string> names;
    // Only top-level rows are scanned, since the list is flat with no root decoration; the tick is
    // read from column 0 and the name from the name column.
    for (int row = 0; row < m_checkList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_checkList->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked) {
            names.push_back(item->text(ui::EntryCheckList::kNameColumn).toStdString());
        }
    }
    return names;
}

void CataloguePage::showDownloadedMarks(const std::function<bool(const std::string& entry)>& isDownloaded) {
    // When the tile list has no grid, the tiles are skipped and the rows below are still marked.
    if (ui::IconGrid* grid = ui::IconGrid::ofListBox(m_tileList)) {
        for (int i = 0; i < grid->tileCount(); ++i) {
            const ui::TileItem tile = grid->GetTile(i);
            // Kind 4: a tile with a download button.
            grid->SetTileDownloaded(i, tile.kind == 4 && isDownloaded(tile.title));
        }
    }
    for (int row = 0; row < m_checkList->topLevelItemCount(); ++row) {
        const std::string entry =
            m_checkList->topLevelItem(row)->text(ui::EntryCheckList::kNameColumn).toStdString();
        // Each row is set either way, so a mark clears as soon as the predicate turns false for
        // that entry.
        m_checkList->setRowDownloaded(row, isDownloaded(entry));
    }
}

void CataloguePage::tickAll(bool ticked) {
    const Qt::CheckState state = ticked ? Qt::Checked : Qt::Unchecked;
    // Only the row check states change here; the select-all box is left as it is.
    for (int row = 0; row < m_checkList->topLevelItemCount(); ++row) {
        m_checkList->topLevelItem(row)->setCheckState(0, state);
    }
}

// Positions depend on the page's offset within the tab control, so a move, like a resize, places
// the controls again.
void CataloguePage::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeControls();
}

void CataloguePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void CataloguePage::placeControls() {
    // The page's controls are placed relative to the tab control, headers included: the part
    // of a place that falls on the headers is cut off.
    const int pageTop = mapTo(m_tabs, QPoint(0, 0)).y();
    auto place = [pageTop](QWidget* widget, const QRect& onTabControl) {
        QRect onPage = onTabControl.translated(0, -pageTop);
        // A rectangle that starts above the page is clipped rather than shifted: with pageTop 30,
        // the check list's place of height 410 becomes page rows 0 to 379.
        if (onPage.top() < 0) {
            onPage.setTop(0);
        }
        widget->setGeometry(onPage);
    };
    // The tile list takes the full 490-pixel height, while the check list stops at 410 to leave
    // room for the box and the button below it.
    place(m_tileList, QRect(0, 0, 608, 490));
    place(m_checkList, QRect(0, 0, 608, 410));
    place(m_selectAll, QRect(0, 444, 80, 16));
    place(m_downloadButton, QRect(192, 424, 192, 40));
}

}  // namespace ovelin::app
