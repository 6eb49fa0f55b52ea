#pragma once

#include <QObject>
#include <cstdint>

class QTreeWidget;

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
};

}  // namespace ovelin::ui
