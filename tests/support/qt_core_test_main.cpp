#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

// main() for the tests of the layers without widgets (runtime/, cli/): an event loop for their
// QProcess children and timers, and a configuration folder of their own, so that nothing a test
// does may reach the user's own settings.
int main(int argc, char** argv) {
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/ovelin-qt-test-XXXXXX"));
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
