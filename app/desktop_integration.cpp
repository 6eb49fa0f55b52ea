/*
 * Gathers small desktop helpers used at start-up and by dialogs: the window icon from the theme or
 * an embedded PNG, Qt's Chinese translations, the fonts bundled beside the program, and the folder
 * dialog's starting folder. The helpers stand alone and share no state.
 */
#include "app/desktop_integration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QStandardPaths>
#include <QTranslator>

#include "assets/embedded_assets.h"

namespace ovelin::app {

QIcon ApplicationIcon() {
    // The embedded PNG is the fallback when the theme has no icon of that name; if the PNG fails
    // to decode, the fallback is a null picture.
    const std::string_view bytes = assets::assetBytes("app_icon.png");
    QPixmap picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()),
                         "PNG");
    return QIcon::fromTheme(QStringLiteral("net.ovelin.Store"), QIcon(picture));
}

bool InstallQtTranslations(QCoreApplication& app) {
    // The translator is parented to the application so it lives as long as the application; it is
    // deleted at once when loading fails, so nothing half-loaded gets installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int InstallBundledFonts(const QString& programDirectory) {
    int added = 0;
    const QDir fonts(programDirectory + QStringLiteral("/fonts"));
    for (const QString& name :
         fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.ttc"), QStringLiteral("*.otf")},
                         QDir::Files, QDir::Name)) {
        // addApplicationFont gives a negative id on failure, so only faces that loaded are
        // counted; files are tried in name order.
        if (QFontDatabase::addApplicationFont(fonts.filePath(name)) >= 0) ++added;
    }
    return added;
}

QString FolderDialogStart() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location can name a folder that does not exist, so its existence is checked
    // before it is used.
    if (!desktop.isEmpty() && QDir(desktop).exists()) {
        return desktop;
    }
    return QDir::homePath();
}

}  // namespace ovelin::app
