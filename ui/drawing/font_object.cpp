#include "ui/drawing/font_object.h"

#include <QFontDatabase>
#include <QHash>

namespace ovelin::ui {

namespace {

// Installed faces tried, in order, for a family that is missing; all of them cover CJK text.
constexpr const char* kFallbackFaces[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC",
                                          "Source Han Sans SC", "Droid Sans Fallback"};

}  // namespace

QString FontObject::resolveFamily(const QString& family) {
    // Font lookups are only made on the window thread; the answer never changes while the program
    // runs, so each name is looked up once.
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(family);
    if (known != resolved.constEnd()) {
        return *known;
    }
    QString face = family;
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        for (const char* candidate : kFallbackFaces) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(candidate))) {
                face = QString::fromLatin1(candidate);
                break;
            }
        }
    }
    resolved.insert(family, face);
    return face;
}

DrawStatus FontObject::Create(std::string_view family, float size, int style, FontUnit unit) {
    Release();
    if (size <= 0) {
        return DrawStatus::InvalidParameter;
    }
    QFont font(resolveFamily(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size()))));
    if (unit == FontUnit::Pixel) {
        font.setPixelSize(static_cast<int>(size + 0.5f));
    } else {
        font.setPointSizeF(size);
    }
    font.setBold((style & FontStyleBold) != 0);
    font.setItalic((style & FontStyleItalic) != 0);
    font.setUnderline((style & FontStyleUnderline) != 0);
    m_font = font;
    return DrawStatus::Ok;
}

}  // namespace ovelin::ui
