#pragma once

#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

class QAction;

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ovelin::ui {
class NoticeBar;
class PictureButton;
class StatusPanel;
}  // namespace ovelin::ui

namespace ovelin::app {

class AppState;
class CataloguePage;
class DownloadPage;

// The frameless 810 x 540 main window: banner, title-area buttons, category tree, the tab
// control with the catalogue page and the download page, the status panel and the notice bar.
// Every control has its layout name as objectName. What the window asks of the rest of the
// program it says through its signals, which the composition root connects.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    // `configFile` is the settings file that decides the view mode at creation.
    MainWindow(AppState& state, std::string configFile, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The creation sequence: painter and grid bound, view mode read and applied, layout,
    // status panel in full geometry, caption, then the work folder and the first load.
    void OnMainWindowCreated();
    void ApplyMode(int mode);
    void OnSwitchModeSelected();
    void OnMenuButtonClicked();
    void OnAboutSelected();
    void OnMinimiseClicked();
    void OnRetryClicked();
    // "取消下载" (and Esc while the download page is shown).
    void OnCancelDownloadClicked();
    // "返回列表": the catalogue page, while the downloads go on.
    void OnBackToListClicked();
    void BeginWindowMove();

    // The page shown: 0 the catalogue page "系统选择", 1 the download page "正在下载".
    void showPage(int page);
    // "下载后运行软件".
    bool runAfterDownload() const;
    QCheckBox* runAfterBox() const { return m_runAfter; }

    CataloguePage& cataloguePage() const { return *m_cataloguePage; }
    DownloadPage& downloadPage() const { return *m_downloadPage; }
    QMenu* menu() const { return m_menu; }
    QAction* switchModeAction() const { return m_switchMode; }
    ui::StatusPanel* statusPanel() const { return m_panel; }
    QTreeWidget* categoryTree() const { return m_tree; }
    // "搜索软件": words typed there show the matching entries of every category.
    QLineEdit* searchBox() const { return m_searchBox; }
    // A category's name as the catalogue gives it, whatever count its tree item shows.
    static std::string categoryName(const QTreeWidgetItem* item);
    // The counts of a running search beside the tree's categories, in the tree's order; empty
    // gives the plain names back.
    void showSearchCounts(const std::vector<std::size_t>& counts);
    // A new tree (a reload, a mode switch) while words are in the box: their matches are due
    // again, after the load's own first category.
    void repeatSearch();
    // Over the status panel, which covers the tab headers' row in the right geometry too.
    void raiseSearchBox();
    QListWidget* tileList() const;
    QTreeWidget* checkList() const;
    QTabWidget* tabs() const { return m_tabs; }
    QCheckBox* selectAllBox() const;
    ui::PictureButton* cancelButton() const;
    QPushButton* pauseButton() const;
    QPushButton* backToListButton() const;
    QListWidget* waitingList() const;
    QPushButton* removeWaitingButton() const;
    QLabel* timeLeftLabel() const;
    ui::NoticeBar* noticeBar() const { return m_noticeBar; }
    QAction* historyAction() const { return m_history; }

    // The tab "正在下载" with the number of downloads that run, are paused or wait:
    // "正在下载 (3)", plain "正在下载" for none.
    void showDownloadCount(int active);
    // The latest records, newest first, shown on the tab "正在下载" while nothing downloads.
    void setRecentRecords(const QStringList& lines);
    // What the tab "正在下载" shows while nothing downloads: "没有正在进行的下载", the latest
    // records and "下载记录".
    QWidget* idlePanel() const { return m_idlePanel; }
    QListWidget* recentRecordsList() const { return m_recentRecords; }
    QPushButton* idleHistoryButton() const { return m_idleHistory; }

  signals:
    // The creation sequence: the work folder first, then the first load.
    void workDirNeeded();
    // The catalogue, at start-up and from the retry button.
    void loadRequested();
    // The view mode was switched: the catalogue again, in the new mode.
    void modeSwitched();
    // A category was made current (a click, the arrow keys, an assistive tool).
    void categoryChosen(const std::string& category);
    // The search box holds words: their matches in every category are due.
    void searchRequested(const std::string& text);
    // A tile's "下载软件".
    void singleDownloadRequested(const std::string& entry);
    // "下载选中软件" of the check list.
    void batchDownloadRequested();
    // "取消下载" on the download page.
    void cancelRequested();
    // "暂停" / "继续".
    void pauseOrResumeRequested();
    // The menu's "下载记录", "设置下载目录" and "打开下载目录".
    void historyRequested();
    void chooseFolderRequested();
    void openFolderRequested();
    // The menu's "设置".
    void settingsRequested();
    // The close button "图形按钮14"; unconnected, the window closes at once.
    void closeButtonClicked();
    // The window is asked to close; a receiver that calls event->ignore() keeps it open.
    void closeRequested(QCloseEvent* event);
    // The window is gone for good (closed, or destroyed): what still runs for it stops.
    void closedForGood();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool filterTreeInput(QEvent* event);
    bool downloadsActive() const;
    // The menu's items that cannot change while downloads run or wait are disabled then.
    void updateMenuItems();
    // A press on a tab header shows the page pressed.
    bool switchPageByHeader(QEvent* event);
    void buildTitleArea();
    void buildMenu();
    void buildPages();
    void setKeyboardOrder();
    void reportClosedForGood();
    void onPageShown(int page);
    void buildIdlePanel();
    // The idle panel covers the download page while nothing downloads and that page shows.
    void updateIdlePanel();
    // The window inside the screen's available area: the design size, or smaller with the
    // content scrolling.
    void fitToScreen();
    void OnTreeSelectionChanged(QTreeWidgetItem* current);
    void buildSearchBox();
    void onSearchEdited(const QString& text);
    // Empties the box without showing the category again (a category pick or a new tree).
    void endSearchQuietly();

    AppState& m_state;
    std::string m_configFile;
    bool m_closedReported = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;  // holds every control at its design place
    QLabel* m_banner = nullptr;
    ui::PictureButton* m_menuButton = nullptr;
    ui::PictureButton* m_minimiseButton = nullptr;
    ui::PictureButton* m_closeButton = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTabWidget* m_tabs = nullptr;
    CataloguePage* m_cataloguePage = nullptr;
    DownloadPage* m_downloadPage = nullptr;
    QCheckBox* m_runAfter = nullptr;
    ui::NoticeBar* m_noticeBar = nullptr;
    ui::StatusPanel* m_panel = nullptr;
    QLineEdit* m_searchBox = nullptr;
    bool m_searching = false;               // the views show a search's matches, not the tree's category
    std::vector<QWidget*> m_keyboardOrder;  // the areas in reading order (see setKeyboardOrder)
    QWidget* m_idlePanel = nullptr;
    QListWidget* m_recentRecords = nullptr;
    QPushButton* m_idleHistory = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_switchMode = nullptr;
    QAction* m_chooseFolder = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_history = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_about = nullptr;
};

}  // namespace ovelin::app
