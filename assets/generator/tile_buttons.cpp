// The five 100 x 30 pictures of the tile buttons: a flat fill with white corner pixels, a white
// icon on the left and a white caption.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

#include "assets/generator/generators.h"

namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 30;
const QColor kNormalBlue(26, 155, 249);
const QColor kHotBlue(26, 145, 239);
const QColor kGrey(128, 128, 128);

// A white cloud with a download arrow cut out of it in the fill colour, in a 22 x 16 box.
void drawCloudDownload(QPainter& p, qreal left, qreal top, const QColor& fill) {
    QPainterPath cloud;
    cloud.addEllipse(QRectF(left, top + 6, 10, 10));
    cloud.addEllipse(QRectF(left + 5, top, 12, 12));
    cloud.addEllipse(QRectF(left + 12, top + 5, 10, 10));
    cloud.addRect(QRectF(left + 5, top + 8, 12, 8));
    p.fillPath(cloud.simplified(), Qt::white);

    const qreal cx = left + 11;
    const QPen pen(fill, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(cx, top + 4), QPointF(cx, top + 12.5));
    QPainterPath head;
    head.moveTo(cx - 3.5, top + 9);
    head.lineTo(cx, top + 12.5);
    head.lineTo(cx + 3.5, top + 9);
    p.drawPath(head);
}

// An arrow pointing down into an open tray, in a 18 x 18 box at (left, top).
void drawTrayDownload(QPainter& p, qreal left, qreal top) {
    const QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const qreal cx = left + 9;
    p.drawLine(QPointF(cx, top + 1), QPointF(cx, top + 11));
    QPainterPath head;
    head.moveTo(cx - 4.5, top + 7);
    head.lineTo(cx, top + 11.5);
    head.lineTo(cx + 4.5, top + 7);
    p.drawPath(head);
    QPainterPath tray;
    tray.moveTo(left + 1, top + 11);
    tray.lineTo(left + 1, top + 17);
    tray.lineTo(left + 17, top + 17);
    tray.lineTo(left + 17, top + 11);
    p.drawPath(tray);
}

enum class Icon { Cloud, Tray };

// At `scale` 2 the same drawing on twice the pixels, saved as "NAME@2x.png" for scaled screens.
void writeButton(const QDir& out, const char* fileName, const QColor& fill, Icon icon, const QString& caption,
                 int scale) {
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_ARGB32);
    image.fill(fill);
    {
        QPainter p(&image);
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        if (icon == Icon::Cloud) {
            drawCloudDownload(p, 7, 7, fill);
        } else {
            drawTrayDownload(p, 9, 6);
        }
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(31, 0, kWidth - 31 - 3, kHeight), Qt::AlignCenter, caption);
    }
    // The white corner pixels, as large as one pixel of the plain picture.
    const int w = image.width();
    const int h = image.height();
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(w - scale, 0), QPoint(0, h - scale), QPoint(w - scale, h - scale)}) {
        for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
                image.setPixelColor(corner + QPoint(dx, dy), Qt::white);
            }
        }
    }
    QString name = QString::fromLatin1(fileName);
    if (scale == 2) name.insert(name.size() - 4, QStringLiteral("@2x"));
    const QString path = out.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}

}  // namespace

void generateTileButtons(const QDir& out) {
    const QString install = QStringLiteral("安装此系统");
    const QString download = QStringLiteral("下载软件");
    const QString unsupported = QStringLiteral("不支持本机");
    for (int scale : {1, 2}) {
        writeButton(out, "tile_install.png", kNormalBlue, Icon::Cloud, install, scale);
        writeButton(out, "tile_install_hot.png", kHotBlue, Icon::Cloud, install, scale);
        writeButton(out, "tile_download.png", kNormalBlue, Icon::Tray, download, scale);
        writeButton(out, "tile_download_hot.png", kHotBlue, Icon::Tray, download, scale);
        writeButton(out, "tile_unsupported.png", kGrey, Icon::Cloud, unsupported, scale);
    }
}
