#pragma once

#include <QDir>

// Each function draws one family of built-in pictures into `out` (assets/images).
void generateStatusPictures(const QDir& out);  // loading, failure, withdrawn, entry icons
void generateWindowButtons(const QDir& out);   // title-area buttons, picture buttons, About picture
void generateTileButtons(const QDir& out);     // the five 100 x 30 tile button pictures
// The application icon: app_icon.png in `out`, the hicolor theme sizes under `iconThemes`.
void generateAppIcon(const QDir& out, const QDir& iconThemes);
