// Pictures of the main window's picture buttons (rest, hover and pressed) and of the About
// window.
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

#include "assets/generator/generators.h"

namespace {

const QColor kBlue(26, 155, 249);
// The caption buttons and the hovered marks use a darker blue of their own, so that white
// captions reach 6.3:1 against it (5.1:1 hovered) and the marks stand out from white.
const QColor kDeepBlue(0, 95, 184);
const QColor kDeepBlueHover(0, 110, 205);
const QColor kDeepBluePressed(0, 76, 148);

enum class Look { Normal, Hover, Pressed };
const char* const kSuffix[] = {"_normal.png", "_hover.png", "_pressed.png"};

// Each look at its size and at double size ("@2x", for scaled screens): the same drawing on a
// surface with twice the pixels, so that lines and text get their detail rather than blocks.
void writeThree(const QDir& out, const char* base, int width, int height,
                const std::function<void(QPainter&, Look)>& draw) {
    for (Look look : {Look::Normal, Look::Hover, Look::Pressed}) {
        for (int scale : {1, 2}) {
            QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            draw(p, look);
            p.end();
            QString suffix = QString::fromLatin1(kSuffix[static_cast<int>(look)]);
            if (scale == 2) suffix.insert(suffix.size() - 4, QStringLiteral("@2x"));
            const QString name = QString::fromLatin1(base) + suffix;
            if (!image.save(out.filePath(name), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            }
        }
    }
}

QColor shade(Look look) {
    switch (look) {
        case Look::Hover:
            return kDeepBlueHover;
        case Look::Pressed:
            return kDeepBluePressed;
        default:
            return kDeepBlue;
    }
}

// A rounded blue button with a white caption.
void writeCaptionButton(const QDir& out, const char* base, int width, int height, const QString& caption,
                        int pixelSize) {
    writeThree(out, base, width, height, [&](QPainter& p, Look look) {
        p.setPen(Qt::NoPen);
        p.setBrush(shade(look));
        p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(pixelSize);
        p.setFont(font);
        p.setPen(Qt::white);
        const QRectF box(0, look == Look::Pressed ? 1 : 0, width, height);
        p.drawText(box, Qt::AlignCenter, caption);
    });
}

// Grey marks on a transparent ground, blue while hovered or pressed.
QColor markColour(Look look) {
    switch (look) {
        case Look::Hover:
            return kDeepBlue;
        case Look::Pressed:
            return kDeepBluePressed;
        default:
            return QColor(110, 110, 110);
    }
}

void writeMenuButton(const QDir& out) {
    writeThree(out, "menu_button", 16, 16, [](QPainter& p, Look look) {
        p.setPen(QPen(markColour(look), 2, Qt::SolidLine, Qt::RoundCap));
        for (int y : {4, 8, 12}) {
            p.drawLine(QPointF(2, y), QPointF(14, y));
        }
    });
}

void writeMinimiseButton(const QDir& out) {
    writeThree(out, "minimise_button", 18, 18, [](QPainter& p, Look look) {
        p.setPen(QPen(markColour(look), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 12), QPointF(15, 12));
    });
}

void writeCloseButton(const QDir& out) {
    writeThree(out, "close_button", 18, 18, [](QPainter& p, Look look) {
        const QColor colour = look == Look::Normal
                                  ? QColor(110, 110, 110)
                                  : (look == Look::Hover ? QColor(232, 64, 56) : QColor(190, 40, 35));
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(14, 14));
        p.drawLine(QPointF(14, 4), QPointF(4, 14));
    });
}

// The About picture: a blue shopping bag with a downward arrow.
void writeAboutPicture(const QDir& out) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 10, 0, 46);
    fill.setColorAt(0, kBlue.lighter(120));
    fill.setColorAt(1, kBlue.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(6, 14, 36, 31), 5, 5);
    p.setPen(QPen(kBlue.darker(115), 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(15, 4, 18, 20), 0, 180 * 16);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(24, 20), QPointF(24, 37));
    p.drawLine(QPointF(17, 30), QPointF(24, 37));
    p.drawLine(QPointF(31, 30), QPointF(24, 37));
    p.end();
    if (!image.save(out.filePath(QStringLiteral("about.png")), "PNG")) {
        std::fprintf(stderr, "cannot write about.png\n");
    }
}

}  // namespace

void generateWindowButtons(const QDir& out) {
    writeCaptionButton(out, "download_button", 192, 40, QStringLiteral("下载选中软件"), 16);
    writeCaptionButton(out, "retry_button", 137, 32, QStringLiteral("重新获取"), 14);
    writeCaptionButton(out, "cancel_button", 137, 32, QStringLiteral("取消下载"), 14);
    writeMenuButton(out);
    writeMinimiseButton(out);
    writeCloseButton(out);
    writeAboutPicture(out);
}
