#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <span>

#include "ui/drawing/method_callback.h"
#include "ui/drawing/window_hook.h"

class QPainter;
class QTreeWidget;
class QTreeWidgetItem;

namespace ovelin::ui {

// Paints a category tree itself: 32-pixel rows, a full-width bar for the selected row and
// triangle expand marks. Colours are Windows colour values (0x00BBGGRR); -1 means "not set".
class TreePainter : public QObject {
    Q_OBJECT
  public:
    explicit TreePainter(QObject* parent = nullptr);
    ~TreePainter() override;

    // False for a null tree or while another attached tree is alive.
    bool Attach(QTreeWidget* tree);
    void SetSelectedColors(std::int32_t textColor, std::int32_t backColor);
    void SetNormalColors(std::int32_t textColor, std::int32_t backColor);

    std::int32_t backColor() const { return m_backColor; }
    std::int32_t normalBackColor() const { return m_normalBackColor; }
    std::int32_t normalTextColor() const { return m_normalTextColor; }
    std::int32_t selectedBackColor() const { return m_selectedBackColor; }
    std::int32_t selectedTextColor() const { return m_selectedTextColor; }
    std::int32_t lineColor() const { return m_lineColor; }

    // The painter's window procedure, the one operation MakeMethodCallback addresses.
    static std::span<const Operation<TreePainter>> operationTable();

  private:
    CallbackWord WindowProc(std::span<const CallbackWord> args);
    CallbackWord Paint();
    void DrawItem(QPainter& dc, QTreeWidgetItem* item);
    void DrawExpandMark(QPainter& dc, const QRect& box, int collapsed);

    QPointer<QTreeWidget> m_treeWindow;
    WindowHook m_hook;
    std::int32_t m_backColor = -1;
    std::int32_t m_normalBackColor = -1;
    std::int32_t m_normalTextColor = -1;
    std::int32_t m_selectedBackColor = -1;
    std::int32_t m_selectedTextColor = -1;
    std::int32_t m_lineColor = -1;
    bool m_hasImageList = false;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    QTreeWidgetItem* m_selectedItem = nullptr;
};

}  // namespace ovelin::ui
