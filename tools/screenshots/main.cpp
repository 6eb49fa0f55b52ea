// Takes the README's pictures of the real window:
//   ovelin-screenshots --catalogue SRC --category NAME --entry NAME --out DIR
// Opens the program as a user would and writes normal-mode.png (the first category as tiles),
// multi-task-mode.png (the check list of category NAME with entry NAME ticked) and
// download-page.png (that entry downloading). scripts/screenshots.sh runs it offscreen against the
// demo catalogue with a throttled large file, so that the download page shows a running download.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/application.h"
#include "app/desktop_integration.h"
#include "app/main_window.h"
#include "ui/status_panel.h"

namespace {

bool waitFor(const std::function<bool()>& done, const char* what) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120000) {
            std::fprintf(stderr, "ovelin-screenshots: gave up waiting for %s\n", what);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QCoreApplication::processEvents();  // the last repaints land
    return true;
}

bool save(QWidget& window, const QDir& out, const char* name) {
    const QString path = out.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "ovelin-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& text, int column) {
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        if (tree->topLevelItem(row)->text(column) == text) return tree->topLevelItem(row);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    ovelin::app::InstallQtTranslations(qtApp);
    QString catalogue, category, entry, outDir;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--catalogue")) catalogue = args[i + 1];
        if (args[i] == QLatin1String("--category")) category = args[i + 1];
        if (args[i] == QLatin1String("--entry")) entry = args[i + 1];
        if (args[i] == QLatin1String("--out")) outDir = args[i + 1];
    }
    if (catalogue.isEmpty() || category.isEmpty() || entry.isEmpty() || outDir.isEmpty()) {
        std::fprintf(stderr,
                     "usage: ovelin-screenshots --catalogue SRC --category NAME --entry NAME --out DIR\n");
        return 2;
    }
    const QDir out(outDir);
    if (!QDir().mkpath(outDir)) return 1;

    // Only the system drive, which is never probed: no drive of this machine is written to.
    QTemporaryDir drives;
    QFile mountTable(drives.filePath(QStringLiteral("mountinfo")));
    if (!drives.isValid() || !mountTable.open(QIODevice::WriteOnly)) return 1;
    mountTable.write("21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n");
    mountTable.close();

    ovelin::app::Application::Setup setup;
    setup.programDirectory = out.absolutePath().toStdString();  // no config.ini there: tiles first
    setup.mountTable = mountTable.fileName().toStdString();
    setup.sysRoot = drives.filePath(QStringLiteral("sys")).toStdString();
    setup.supply.catalogue = catalogue.toStdString();
    ovelin::app::Application app(std::move(setup));
    app.start();
    ovelin::app::MainWindow& window = app.window();
    const auto loaded = [&] { return !app.loading() && !window.statusPanel()->isVisibleTo(&window); };
    if (!waitFor(loaded, "the catalogue") || !save(window, out, "normal-mode.png")) return 1;

    window.OnSwitchModeSelected();
    QTreeWidget* list = window.checkList();
    if (!waitFor([&] { return loaded() && list->topLevelItemCount() > 0; }, "the check list")) return 1;
    // The category is picked with a click, as a user does.
    QTreeWidget* tree = window.categoryTree();
    QTreeWidgetItem* categoryRow = findRow(tree, category, 0);
    if (categoryRow == nullptr) {
        std::fprintf(stderr, "ovelin-screenshots: no category %s\n", qPrintable(category));
        return 1;
    }
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(categoryRow).center());
    if (!waitFor([&] { return loaded() && findRow(list, entry, 1) != nullptr; }, "the entry")) return 1;
    findRow(list, entry, 1)->setCheckState(0, Qt::Checked);
    if (!save(window, out, "multi-task-mode.png")) return 1;

    // Into the (script's private) home folder, whatever volumes this machine has.
    app.state().DownloadDir.set((QDir::homePath() + QStringLiteral("/Downloads/OSDownload")).toStdString());
    auto* download = window.findChild<QAbstractButton*>(QStringLiteral("图形按钮1"));
    if (download == nullptr) return 1;
    download->click();
    // Once aria2 reports progress the speed label shows a figure.
    auto* speed = window.findChild<QLabel*>(QStringLiteral("透明标签35"));
    auto* percent = window.findChild<QLabel*>(QStringLiteral("透明标签21"));
    const bool running = waitFor(
        [&] {
            return window.tabs()->currentIndex() == 1 && speed->text() != QStringLiteral("正在获取...") &&
                   percent->text() != QStringLiteral("0%");
        },
        "download progress");
    if (!running || !save(window, out, "download-page.png")) return 1;
    // Leaving ends aria2 with the window (its control file stays, as after a close).
    return 0;
}
