#include "ui/tree_painter.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <array>

#include "ui/drawing/colors.h"
#include "ui/drawing/graphics_object.h"
#include "ui/drawing/image_object.h"

namespace ovelin::ui {

namespace {

constexpr int kRowHeight = 32;
constexpr int kLabelLimit = 255;
constexpr int kGap = 3;
constexpr int kMarkBox = 16;

// Gives every row of the tree the painter's row height.
class RowHeightDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

// A colour the tree did not set (-1) is drawn in the tree's own palette colour for that role.
QColor colorOf(std::int32_t colorRef, const QTreeWidget& tree, QPalette::ColorRole role) {
    return colorRef == -1 ? tree.palette().color(role) : ColorRefToQColor(colorRef);
}

std::int32_t explicitColor(const QTreeWidget& tree, QPalette::ColorRole role) {
    const QPalette& palette = tree.palette();
    return palette.isBrushSet(QPalette::Active, role) ? QColorToColorRef(palette.color(role)) : -1;
}

// A horizontal or vertical segment from `from` towards `to`, leaving the end pixel out.
void segment(QPainter& dc, QPoint from, QPoint to) {
    if (from == to) {
        return;
    }
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    dc.drawLine(from, to - step);
}

}  // namespace

std::span<const Operation<TreePainter>> TreePainter::operationTable() {
    static const std::array<Operation<TreePainter>, 1> table = {&TreePainter::WindowProc};
    return table;
}

TreePainter::TreePainter(QObject* parent) : QObject(parent) {}

TreePainter::~TreePainter() = default;

bool TreePainter::Attach(QTreeWidget* tree) {
    if (m_treeWindow || tree == nullptr) {
        return false;
    }
    m_treeWindow = tree;
    // Window procedure: window, event, pass-on flag.
    m_hook.Install(tree->viewport(), MakeMethodCallback(this, 0, 3, false));

    m_backColor = explicitColor(*tree, QPalette::Base);
    m_normalBackColor = m_backColor;
    m_normalTextColor = explicitColor(*tree, QPalette::Text);
    const QPalette system = QApplication::palette();
    m_selectedBackColor = QColorToColorRef(system.color(QPalette::Highlight));
    m_selectedTextColor = QColorToColorRef(system.color(QPalette::HighlightedText));
    m_lineColor = m_normalTextColor;

    tree->setUniformRowHeights(true);
    tree->setItemDelegate(new RowHeightDelegate(tree));
    tree->viewport()->update();
    return true;
}

void TreePainter::SetSelectedColors(std::int32_t textColor, std::int32_t backColor) {
    m_selectedTextColor = textColor;
    m_selectedBackColor = backColor;
    if (m_treeWindow) {
        m_treeWindow->viewport()->update();
    }
}

void TreePainter::SetNormalColors(std::int32_t textColor, std::int32_t backColor) {
    m_normalTextColor = textColor;
    m_normalBackColor = backColor;
    if (m_treeWindow) {
        m_treeWindow->viewport()->update();
    }
}

CallbackWord TreePainter::WindowProc(std::span<const CallbackWord> args) {
    auto* event = reinterpret_cast<QEvent*>(args[1]);
    auto* passOn = reinterpret_cast<bool*>(args[2]);
    if (event->type() == QEvent::Paint && m_treeWindow) {
        return Paint();
    }
    *passOn = true;
    return 0;
}

CallbackWord TreePainter::Paint() {
    QTreeWidget& tree = *m_treeWindow;
    m_selectedItem = tree.currentItem();
    const QSize iconSize = tree.iconSize();
    m_hasImageList = iconSize.isValid() && !iconSize.isEmpty();
    m_iconWidth = m_hasImageList ? iconSize.width() : 0;
    m_iconHeight = m_hasImageList ? iconSize.height() : 0;

    QWidget* viewport = tree.viewport();
    const int width = viewport->width();
    const int height = viewport->height();
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // At the screen's pixel ratio, so that the names stay sharp when the screen is scaled.
    ImageObject bitmap;
    bitmap.CreateBitmap(width, height, viewport->devicePixelRatioF());
    {
        QPainter dc(&bitmap.image());
        dc.setFont(tree.font());
        dc.setPen(QPen(colorOf(m_lineColor, tree, QPalette::Text), 1));
        dc.fillRect(QRect(0, 0, width, height), colorOf(m_backColor, tree, QPalette::Base));
        // Every visible row from the top down; rows below the window are clipped away.
        for (QTreeWidgetItem* item = tree.itemAt(0, 0); item != nullptr; item = tree.itemBelow(item)) {
            DrawItem(dc, item);
        }
    }
    GraphicsObject screen;
    screen.FromWindow(viewport);
    screen.DrawImage(bitmap, 0, 0);
    return 0;
}

void TreePainter::DrawItem(QPainter& dc, QTreeWidgetItem* item) {
    QTreeWidget& tree = *m_treeWindow;
    const QRect cell = tree.visualItemRect(item);
    if (!cell.isValid()) {
        return;
    }
    // The full row, and the label: after the item's image when the tree shows images.
    const QRect row(0, cell.top(), tree.viewport()->width(), cell.height());
    const int labelLeft = cell.left() + kGap + (m_hasImageList ? m_iconWidth + kGap : 0);
    const QRect label(labelLeft, row.top(), row.right() + 1 - labelLeft, row.height());

    QRect image;
    image.setRight(label.left() - kGap - 1);
    image.setLeft(label.left() - kGap - m_iconWidth);
    image.setTop(row.top() + (row.height() - m_iconHeight) / 2);
    image.setHeight(m_iconHeight);

    QRect mark;
    const int markRight = image.left() - kGap;  // exclusive right edge
    if (m_iconWidth >= 1 && m_iconHeight >= 1) {
        mark = QRect(markRight - m_iconWidth, row.top() + (row.height() - m_iconHeight) / 2, m_iconWidth,
                     m_iconHeight);
    } else {
        mark = QRect(markRight - kMarkBox, row.top() + (row.height() - kMarkBox) / 2, kMarkBox, kMarkBox);
    }

    const bool selected = item == m_selectedItem;
    const QColor rowColor = colorOf(selected ? m_selectedBackColor : m_normalBackColor, tree, QPalette::Base);
    const QColor textColor =
        colorOf(selected ? m_selectedTextColor : m_normalTextColor, tree, QPalette::Text);
    dc.fillRect(row, rowColor);

    if (selected) {
        // The selection is not told by colour alone: a white bar on the row's left edge marks
        // it, and while the tree has the keyboard focus a dotted ring runs inside the row.
        dc.fillRect(QRect(row.left(), row.top() + 6, 3, row.height() - 12), textColor);
        if (tree.hasFocus()) {
            const QPen linePen = dc.pen();
            dc.setPen(QPen(textColor, 1, Qt::DotLine));
            dc.drawRect(row.adjusted(2, 2, -3, -3));
            dc.setPen(linePen);
        }
    }

    const QIcon icon = item->icon(0);
    if (m_hasImageList && !icon.isNull()) {
        dc.drawPixmap(QRect(image.left(), image.top(), m_iconWidth, m_iconHeight),
                      icon.pixmap(QSize(m_iconWidth, m_iconHeight), dc.device()->devicePixelRatioF()));
    }
    if (item->childCount() > 0) {
        DrawExpandMark(dc, mark, item->isExpanded() ? 0 : 1);
    }

    const QPen linePen = dc.pen();
    dc.setPen(textColor);
    // A name wider than the row ends in "…" instead of being cut.
    const QString text = dc.fontMetrics().elidedText(item->text(0).left(kLabelLimit), Qt::ElideRight,
                                                     label.width() - kGap, Qt::TextShowMnemonic);
    dc.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    dc.setPen(linePen);
}

void TreePainter::DrawExpandMark(QPainter& dc, const QRect& box, int collapsed) {
    // Exact divisions truncated toward zero, so a box narrower than the mark starts left of it.
    const int w = box.width();
    const int h = box.height();
    if (collapsed == 0) {
        const int x = box.left() + (w - 5) / 2;
        const int y = box.top() + (h - 3) / 2;
        segment(dc, {x, y}, {x + 5, y});
        segment(dc, {x + 1, y + 1}, {x + 4, y + 1});
        segment(dc, {x + 2, y + 2}, {x + 3, y + 2});
    } else if (collapsed == 1) {
        const int x = box.left() + (w - 3) / 2;
        const int y = box.top() + (h - 5) / 2;
        segment(dc, {x, y}, {x, y + 5});
        segment(dc, {x + 1, y + 1}, {x + 1, y + 4});
        segment(dc, {x + 2, y + 2}, {x + 2, y + 3});
    }
}

}  // namespace ovelin::ui
