#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

// Widget tests run on Qt's offscreen platform unless the caller chose another one, and with a
// configuration folder of their own: Qt's dialogs remember state there, and nothing a test does
// may reach the user's own settings.
int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    char config[] = "/tmp/ovelin-qt-test-XXXXXX";
    const bool ownConfig = ::mkdtemp(config) != nullptr;
    if (ownConfig) qputenv("XDG_CONFIG_HOME", config);
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    if (ownConfig) std::filesystem::remove_all(config, ignored);
    return result;
}
