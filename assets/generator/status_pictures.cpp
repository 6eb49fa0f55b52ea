// The status-panel pictures and the entry icons.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "assets/generator/generators.h"

namespace {

// The program's blue, which writeLoading also uses as the end of its palette.
const QColor kBlue(26, 155, 249);

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void save(const QImage& image, const QDir& out, const char* name) {
    if (!image.save(out.filePath(QString::fromLatin1(name)), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", name);
    }
}

// --- A small GIF89a writer: 256-colour frames, LZW-compressed, looping for ever. ---

class GifWriter {
  public:
    // The palette is padded with black to exactly 256 entries, matching the 256-colour global
    // table the header announces.
    GifWriter(int width, int height, std::vector<QRgb> palette) : m_width(width), m_height(height) {
        palette.resize(256, qRgb(0, 0, 0));
        m_bytes += "GIF89a";
        put16(width);
        put16(height);
        m_bytes += static_cast<char>(0xF7);  // global table of 256 colours, 8 bits each
        m_bytes += '\0';                     // background index
        m_bytes += '\0';                     // no aspect ratio
        for (QRgb c : palette) {
            m_bytes += static_cast<char>(qRed(c));
            m_bytes += static_cast<char>(qGreen(c));
            m_bytes += static_cast<char>(qBlue(c));
        }
        // Netscape application extension: loop for ever.
        m_bytes += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    }

    // `indices` holds width * height palette indices; `delayCs` is in hundredths of a second.
    void addFrame(const std::vector<std::uint8_t>& indices, int delayCs) {
        m_bytes += std::string("\x21\xF9\x04\x04", 4);  // graphic control: dispose "leave in place"
        // Delay is written in little-endian order.
        put16(delayCs);
        m_bytes += '\0';  // no transparent colour
        m_bytes += '\0';
        m_bytes += '\x2C';  // image descriptor
        put16(0);
        put16(0);
        put16(m_width);
        put16(m_height);
        m_bytes += '\0';  // no local table, not interlaced
        // Code size 8 because every index is a full byte from 0 to 255.
        const int minCodeSize = 8;
        m_bytes += static_cast<char>(minCodeSize);
        const std::string data = lzw(indices, minCodeSize);
        // Compressed data goes out in sub-blocks of at most 255 bytes, each preceded by its
        // length. Example: 600 bytes become blocks of 255, 255 and 90, followed by the zero block.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            m_bytes += static_cast<char>(n);
            m_bytes.append(data, at, n);
        }
        m_bytes += '\0';
    }

    std::string finish() {
        // Trailer byte. Call finish() after the last addFrame.
        m_bytes += '\x3B';
        return m_bytes;
    }

  private:
    // Little-endian: 80 gives 0x50 0x00, and 300 gives 0x2C 0x01.
    void put16(int value) {
        m_bytes += static_cast<char>(value & 0xFF);
        m_bytes += static_cast<char>((value >> 8) & 0xFF);
    }

    // With code size 8, the clear code is 256, the end code is 257, new codes start at 258 and
    // codes start 9 bits wide. Codes are packed into bytes from the lowest bit upward.
    static std::string lzw(const std::vector<std::uint8_t>& indices, int minCodeSize) {
        const int clearCode = 1 << minCodeSize;
        const int endCode = clearCode + 1;
        std::string out;
        std::uint32_t bitBuffer = 0;
        int bitCount = 0;
        int codeSize = minCodeSize + 1;
        // Puts the code's bits above the bits still pending, then moves whole bytes out from the
        // low end.
        auto putCode = [&](int code) {
            bitBuffer |= static_cast<std::uint32_t>(code) << bitCount;
            bitCount += codeSize;
            while (bitCount >= 8) {
                out += static_cast<char>(bitBuffer & 0xFF);
                bitBuffer >>= 8;
                bitCount -= 8;
            }
        };
        // Maps a code and the byte that follows it to the code for the longer string.
        std::map<std::pair<int, int>, int> table;
        int nextCode = endCode + 1;
        putCode(clearCode);
        int prefix = -1;
        for (std::uint8_t byte : indices) {
            if (prefix < 0) {
                prefix = byte;
                continue;
            }
            // While the longer string is already known, the match grows without writing anything.
            const auto found = table.find({prefix, byte});
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            // Writes the longest match found, then starts a new match at the current byte.
            putCode(prefix);
            if (nextCode < 4096) {
                table[{prefix, byte}] = nextCode++;
                // The width grows once the next free code no longer fits. Example: after code 512
                // is assigned, nextCode is 513, which is above 512, so codes become 10 bits.
                if (nextCode > (1 << codeSize) && codeSize < 12) {
                    ++codeSize;
                }
            } else {
                // When all 4096 codes are used, a clear code is written and the table and width
                // start over.
                putCode(clearCode);
                table.clear();
                nextCode = endCode + 1;
                codeSize = minCodeSize + 1;
            }
            prefix = byte;
        }
        // An empty frame writes only the clear and end codes.
        if (prefix >= 0) {
            putCode(prefix);
        }
        putCode(endCode);
        // Leftover bits go out as one last byte padded with zeros.
        if (bitCount > 0) {
            out += static_cast<char>(bitBuffer & 0xFF);
        }
        return out;
    }

    int m_width;
    int m_height;
    std::string m_bytes;
};

// Twelve dots on a circle; the bright one moves on by one dot per frame.
void writeLoading(const QDir& out) {
    constexpr int size = 80;
    // Twelve frames for twelve dots, so the bright dot passes each position once per loop.
    constexpr int frames = 12;
    // Palette: a ramp from white to the program's blue.
    std::vector<QRgb> palette;
    // Index i blends white toward kBlue by i/255 in each channel: 0 is white and 255 is kBlue.
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        palette.push_back(qRgb(static_cast<int>(255 + (kBlue.red() - 255) * t),
                               static_cast<int>(255 + (kBlue.green() - 255) * t),
                               static_cast<int>(255 + (kBlue.blue() - 255) * t)));
    }
    GifWriter gif(size, size, palette);
    for (int frame = 0; frame < frames; ++frame) {
        // An opaque white background keeps every pixel on the white-to-blue line, so its red
        // channel alone locates it on the ramp.
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(size / 2.0, size / 2.0);
        for (int dot = 0; dot < frames; ++dot) {
            // Example: in frame 3, dot 1 has age 2 and dot 4 has age (3-4+12)%12 = 11.
            const int age = (frame - dot + frames) % frames;  // 0 = the bright dot
            QColor colour = kBlue;
            // Alpha falls from 1.0 at age 0 to 0.175 at age 11.
            colour.setAlphaF(1.0 - age * 0.075);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // Subtracting a quarter turn puts dot 0 at the top. The dots lie on a circle of radius
            // 28 around the centre.
            const double angle = dot * 2 * M_PI / frames - M_PI / 2;
            // Radius shrinks from 4.5 at age 0 to 2.3 at age 11.
            const double radius = 4.5 - age * 0.2;
            p.drawEllipse(QPointF(28 * std::cos(angle), 28 * std::sin(angle)), radius, radius);
        }
        p.end();
        std::vector<std::uint8_t> indices;
        indices.reserve(size * size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int red = qRed(image.pixel(x, y));
                // Inverts the palette ramp from red alone: red 255 gives index 0, red 26 gives 255
                // and red 140 gives about 128.
                const double t = (255 - red) / double(255 - kBlue.red());
                indices.push_back(static_cast<std::uint8_t>(std::clamp(qRound(t * 255), 0, 255)));
            }
        }
        // 8 hundredths of a second per frame, so one turn of twelve frames takes 0.96 s.
        gif.addFrame(indices, 8);
    }
    QFile file(out.filePath(QStringLiteral("loading.gif")));
    const std::string bytes = gif.finish();
    // An error is reported when the file cannot be opened or is written only in part.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        std::fprintf(stderr, "cannot write loading.gif\n");
    }
}

// A window outline with a red square holding a white cross.
void writeFailure(const QDir& out) {
    QImage image = canvas(300, 155);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 4));
    p.setBrush(Qt::NoBrush);
    // The window outline, the line under its title bar and, below, three dots in the title bar.
    p.drawRoundedRect(QRectF(62, 8, 176, 132), 8, 8);
    p.drawLine(QPointF(62, 34), QPointF(238, 34));
    p.setBrush(kBlue);
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QPointF(76 + i * 12, 21), 3.5, 3.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 64, 56));
    // The red square is centred in the window body, and the cross is two diagonal strokes inside
    // it.
    p.drawRoundedRect(QRectF(124, 58, 52, 52), 6, 6);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(138, 72), QPointF(162, 96));
    p.drawLine(QPointF(162, 72), QPointF(138, 96));
    p.end();
    save(image, out, "failure.png");
}

// A blue ring around a filled blue rectangle.
void writeWithdrawn(const QDir& out) {
    QImage image = canvas(150, 150);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 8));
    p.drawEllipse(QRectF(8, 8, 134, 134));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(45, 60, 60, 30), 4, 4);
    p.end();
    save(image, out, "withdrawn.png");
}

// Four squares: red, green, blue and yellow.
void writeDefaultIcon(const QDir& out) {
    QImage image = canvas(70, 70);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(234, 67, 53), QColor(52, 168, 83), QColor(66, 133, 244),
                              QColor(251, 188, 5)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // A 2 x 2 grid: i % 2 picks the column and i / 2 the row, 31 px apart. For example, i = 3
        // is placed at (36, 36).
        p.drawRoundedRect(QRectF(5 + (i % 2) * 31, 5 + (i / 2) * 31, 29, 29), 3, 3);
    }
    p.end();
    save(image, out, "default_icon.png");
}

// A grey four-lobed emblem holding a picture frame crossed out: the entry's own picture could not
// be had. It must not read as "still loading" (no hourglass, no arrows going round).
void writeUnavailableIcon(const QDir& out) {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    for (int i = 0; i < 4; ++i) {
        // The four lobes sit 9 px diagonally from the centre, under the darker central disc.
        p.drawEllipse(QPointF(24 + (i % 2 ? 9 : -9), 24 + (i / 2 ? 9 : -9)), 12, 12);
    }
    p.setBrush(QColor(120, 120, 120));
    p.drawEllipse(QPointF(24, 24), 13, 13);
    // The frame, a hill and a sun: a picture.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(15, 17, 18, 14), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath hill;
    hill.moveTo(17, 29);
    hill.lineTo(22, 23);
    hill.lineTo(25, 26);
    hill.lineTo(27, 24);
    hill.lineTo(31, 29);
    hill.closeSubpath();
    p.drawPath(hill);
    p.drawEllipse(QPointF(28.5, 20.5), 1.6, 1.6);
    // Crossed out, with a gap on each side so the stroke stands apart from the frame.
    p.setPen(QPen(QColor(120, 120, 120), 4, Qt::SolidLine, Qt::RoundCap));
    // The wide grey stroke is drawn first and the narrow white one on top, so grey shows on either
    // side of the white line.
    p.drawLine(QPointF(14, 34), QPointF(34, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 34), QPointF(34, 14));
    p.end();
    save(image, out, "unavailable_icon.png");
}

// A four-colour flag waving; drawn into `p` inside `box`.
void drawFlag(QPainter& p, const QRectF& box) {
    const QColor colours[] = {QColor(234, 67, 53), QColor(52, 168, 83), QColor(66, 133, 244),
                              QColor(251, 188, 5)};
    // Each pane is half the box less 1 px and the next one starts w + 2 on, which leaves a 2 px
    // gap between panes.
    const double w = box.width() / 2 - 1;
    const double h = box.height() / 2 - 1;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const double x = box.left() + (i % 2) * (w + 2);
        const double y = box.top() + (i / 2) * (h + 2);
        QPainterPath pane;
        // The wave is 8% of the box height. The top edge rises and dips, and the bottom edge
        // follows the same curve shifted down by h.
        const double wave = box.height() * 0.08;
        pane.moveTo(x, y + wave);
        pane.cubicTo(x + w / 3, y - wave, x + 2 * w / 3, y + 2 * wave, x + w, y);
        pane.lineTo(x + w, y + h);
        pane.cubicTo(x + 2 * w / 3, y + h + 2 * wave, x + w / 3, y + h - wave, x, y + h + wave);
        pane.closeSubpath();
        p.setBrush(colours[i]);
        p.drawPath(pane);
    }
}

void writeIcon7(const QDir& out) {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawFlag(p, QRectF(6, 8, 36, 32));
    p.end();
    save(image, out, "icon_7.png");
}

void writeIconXp(const QDir& out) {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Lit from the upper left, fading to dark blue at the rim.
    QRadialGradient glass(QPointF(20, 16), 30);
    glass.setColorAt(0, QColor(120, 190, 255));
    glass.setColorAt(1, QColor(20, 70, 160));
    p.setPen(QPen(QColor(15, 50, 120), 1.5));
    p.setBrush(glass);
    p.drawEllipse(QRectF(2, 2, 44, 44));
    drawFlag(p, QRectF(13, 14, 22, 20));
    // The highlight fades from half-opaque white to nothing across the top of the globe.
    QLinearGradient shine(0, 4, 0, 22);
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QRectF(9, 4, 30, 16));
    p.end();
    save(image, out, "icon_xp.png");
}

// A window of four blue panes seen in perspective.
void writeIcon10(const QDir& out) {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 215));
    // Each pane is a quadrilateral whose outer edges slant, giving the perspective.
    const QPointF panes[4][4] = {
        {{5, 9}, {21, 7}, {21, 23}, {5, 23}},
        {{23, 6.7}, {43, 4}, {43, 23}, {23, 23}},
        {{5, 25}, {21, 25}, {21, 41}, {5, 39}},
        {{23, 25}, {43, 25}, {43, 44}, {23, 41.3}},
    };
    for (const auto& pane : panes) {
        p.drawPolygon(pane, 4);
    }
    p.end();
    save(image, out, "icon_10.png");
}

void writeIcon11(const QDir& out) {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient blue(0, 0, 48, 48);
    blue.setColorAt(0, QColor(50, 170, 255));
    blue.setColorAt(1, QColor(0, 95, 200));
    p.setBrush(blue);
    for (int i = 0; i < 4; ++i) {
        // Four 18 px squares on a 20 px step, leaving 2 px between them.
        p.drawRoundedRect(QRectF(5 + (i % 2) * 20, 5 + (i / 2) * 20, 18, 18), 2, 2);
    }
    p.end();
    save(image, out, "icon_11.png");
}

// A loudspeaker on a rounded square.
void writeIconInfo(const QDir& out) {
    QImage image = canvas(50, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 152, 0));
    p.drawRoundedRect(QRectF(2, 2, 46, 46), 10, 10);
    p.setBrush(Qt::white);
    QPainterPath speaker;
    speaker.moveTo(12, 20);
    speaker.lineTo(19, 20);
    speaker.lineTo(28, 12);
    speaker.lineTo(28, 38);
    speaker.lineTo(19, 30);
    speaker.lineTo(12, 30);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree: each arc runs from -60 to +60 degrees, opening to
    // the right of the speaker.
    p.drawArc(QRectF(26, 17, 10, 16), -60 * 16, 120 * 16);
    p.drawArc(QRectF(26, 12, 16, 26), -60 * 16, 120 * 16);
    p.end();
    save(image, out, "icon_info.png");
}

}  // namespace

// Each picture is written independently: a failed write prints a message and the rest still run.
void generateStatusPictures(const QDir& out) {
    writeLoading(out);
    writeFailure(out);
    writeWithdrawn(out);
    writeDefaultIcon(out);
    writeUnavailableIcon(out);
    writeIcon7(out);
    writeIconXp(out);
    writeIcon10(out);
    writeIcon11(out);
    writeIconInfo(out);
}
