// The application icon: a white download arrow over a tray on a rounded square in the program's
// blue. Drawn as vectors at every size, so that small sizes stay sharp instead of being scaled down.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "assets/generator/generators.h"

namespace {

const QColor kBlue(26, 155, 249);

QImage drawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);  // drawn on a 256 x 256 grid

    QLinearGradient face(0, 0, 0, 256);
    face.setColorAt(0, kBlue.lighter(115));
    face.setColorAt(1, kBlue.darker(110));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    // The arrow: a shaft and a head pointing down into the tray.
    QPainterPath arrow;
    arrow.moveTo(108, 40);
    arrow.lineTo(148, 40);
    arrow.lineTo(148, 112);
    arrow.lineTo(188, 112);
    arrow.lineTo(128, 176);
    arrow.lineTo(68, 112);
    arrow.lineTo(108, 112);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);

    // The tray the arrow points into.
    QPen tray(Qt::white, 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tray);
    p.setBrush(Qt::NoBrush);
    QPainterPath trayPath;
    trayPath.moveTo(52, 164);
    trayPath.lineTo(52, 208);
    trayPath.lineTo(204, 208);
    trayPath.lineTo(204, 164);
    p.drawPath(trayPath);
    p.end();
    return image;
}

void save(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}

}  // namespace

void generateAppIcon(const QDir& out, const QDir& iconThemes) {
    // The window icon, compiled into the program.
    save(drawAppIcon(256), out.filePath(QStringLiteral("app_icon.png")));
    // The installed icon theme entries.
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!iconThemes.mkpath(folder)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(iconThemes.filePath(folder)));
            continue;
        }
        save(drawAppIcon(size), iconThemes.filePath(folder + QStringLiteral("/net.ovelin.Store.png")));
    }
}
