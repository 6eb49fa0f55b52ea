#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <string_view>

#include "ui/drawing/draw_status.h"

namespace ovelin::ui {

// Owns one font chosen by family name; empty until created.
class FontObject {
  public:
    // `style` is a combination of FontStyle bits. A family that is not installed (the tile face
    // "simsun" is not on Linux) is replaced by an installed face that covers Chinese text, so
    // that text is still drawn.
    DrawStatus Create(std::string_view family, float size, int style, FontUnit unit);
    void Release() { m_font.reset(); }

    bool isEmpty() const { return !m_font.has_value(); }
    const QFont& font() const { return *m_font; }

    // The installed face used for `family`.
    static QString resolveFamily(const QString& family);

  private:
    std::optional<QFont> m_font;
};

}  // namespace ovelin::ui
