#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "assets/generator/generators.h"

// Regenerates the built-in pictures: ovelin-asset-generator [OUTPUT_DIR [ICON_DIR]]
// (default: the assets/images folder of the source tree, and assets/icons for the installed
// application icons).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(OVELIN_ASSET_DIR));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    generateStatusPictures(out);
    generateWindowButtons(out);
    generateTileButtons(out);
    const QDir icons(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(OVELIN_ICON_DIR));
    generateAppIcon(out, icons);
    std::printf("pictures written to %s\n", qPrintable(out.absolutePath()));
    return 0;
}
