#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

// Widget tests run on Qt's offscreen platform unless the caller chose another one, and with a
// configuration folder of their own: Qt's dialogs remember state there, and nothing a test does
// may reach the user's own settings.
// The offscreen screen is a desktop's 1920 x 1080 (Qt's own default, 800 x 600, is smaller than
// the window, which then shrinks to fit); a test that wants another screen names its own.
int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/ovelin-qt-test-XXXXXX"));
    const bool ownConfig = config.isValid();
    if (ownConfig) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (ownConfig && qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const std::string screens = config.path().toStdString() + "/offscreen.json";
        if (FILE* file = std::fopen(screens.c_str(), "w")) {
            std::fputs(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080}]})",
                       file);
            std::fclose(file);
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens.c_str());
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
