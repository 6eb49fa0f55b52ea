#pragma once

#include <QIcon>
#include <functional>
#include <string>

class QCoreApplication;

namespace ovelin::app {

// The application icon: the installed theme's "net.ovelin.Store", else the built-in picture.
QIcon ApplicationIcon();

// Loads Qt's own Chinese translations (Debian qt6-translations-l10n), so that standard buttons
// and dialogs speak the program's language whatever the system locale. False when they are not
// installed; Qt's English texts then stay.
bool InstallQtTranslations(QCoreApplication& app);

// Opens a folder in the desktop's file manager; false when nothing could open it.
using FolderOpener = std::function<bool(const std::string& folder)>;

// The fonts in the folder "fonts" beside the program (the Windows package carries a CJK face
// there, for systems and Wine prefixes without one), added for this run; how many were added.
int InstallBundledFonts(const QString& programDirectory);

// The folder the folder dialog starts in: the desktop folder, else the home folder.
QString FolderDialogStart();

}  // namespace ovelin::app
