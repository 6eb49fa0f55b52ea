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

void writeButton(const QDir& out, const char* fileName, const QColor& fill, Icon icon,
                 const QString& caption) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(fill);
    {
        QPainter p(&image);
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
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(0, kHeight - 1), QPoint(kWidth - 1, kHeight - 1)}) {
        image.setPixelColor(corner, Qt::white);
    }
    const QString path = out.filePath(QString::fromLatin1(fileName));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}

}  // namespace

void generateTileButtons(const QDir& out) {
    const QString install = QStringLiteral("安装此系统");
    const QString download = QStringLiteral("下载软件");
    const QString unsupported = QStringLiteral("不支持本机");
    writeButton(out, "tile_install.png", kNormalBlue, Icon::Cloud, install);
    writeButton(out, "tile_install_hot.png", kHotBlue, Icon::Cloud, install);
    writeButton(out, "tile_download.png", kNormalBlue, Icon::Tray, download);
    writeButton(out, "tile_download_hot.png", kHotBlue, Icon::Tray, download);
    writeButton(out, "tile_unsupported.png", kGrey, Icon::Cloud, unsupported);
}
