/*
 * Turns the bytes of a cached Windows icon file, or the file itself, into a check-list row
 * picture; any failure gives a null icon.
 */
#include "app/check_list_icon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

namespace ovelin::app {

QIcon CheckListIcon(const QByteArray& bytes) {
    // At least 6 bytes are required, and the first four must be exactly 0, 0, 1, 0, before any
    // decoding is tried.
    if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0) {
        return {};
    }
    QImage image;
    if (!image.loadFromData(bytes, "ICO")) {
        return {};
    }
    // The aspect ratio is kept, so a 48 × 24 icon becomes 32 × 16.
    return QIcon(QPixmap::fromImage(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QIcon CheckListIconFromFile(const std::string& file) {
    QFile in(QString::fromStdString(file));
    if (file.empty() || !in.open(QIODevice::ReadOnly)) {
        return {};
    }
    return CheckListIcon(in.readAll());
}

}  // namespace ovelin::app
