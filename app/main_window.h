#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ovelin::ui {
class NoticeBar;
class PictureButton;
class StatusPanel;
}  // namespace ovelin::ui

namespace ovelin::app {

class AppState;

// What the main window asks of the rest of the program. Every member may be empty.
struct MainWindowActions {
    std::function<void()> prepareWorkDir;
    std::function<void()> startLoader;                     // start-up and the retry button
    std::function<void()> reloadForModeSwitch;             // the catalogue again, in the new mode
    std::function<void(const std::string&)> showCategory;  // a category clicked with the mouse
    std::function<void(const std::string&)> startSingleDownload;
    std::function<void()> startBatchDownload;  // the download button of the check list
    std::function<void()> cancelDownload;      // "取消下载" on the download page, or Esc there
    std::function<void()> pauseOrResume;       // "暂停" / "继续" beside it
    std::function<void(int)> removeWaiting;    // a waiting entry of the queue, by its row
    std::function<bool()> downloadsActive;     // a request runs or waits: the menu stays closed
    std::function<void()> showHistory;         // "下载记录"
    std::function<void()> chooseDownloadFolder;
    std::function<void()> openDownloadFolder;  // "打开下载目录": the folder in the file manager
    std::function<bool()> closeRequest;        // true allows the close
    std::function<void()> closeClicked;
    std::function<void()> destroyed;
};

// The frameless 810 x 540 main window: banner, title-area buttons, category tree, the tab
// control with the entry views and the download page, and the status panel. Every control
// has its layout name as objectName.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    // `configFile` is the settings file that decides the view mode at creation.
    MainWindow(AppState& state, std::string configFile, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setActions(MainWindowActions actions);

    // The creation sequence: painter and grid bound, view mode read and applied, layout,
    // status panel in full geometry, caption, then the work folder and the first load.
    void OnMainWindowCreated();
    void ApplyMode(int mode);
    void OnSwitchModeSelected();
    void OnMenuButtonClicked();
    void OnAboutSelected();
    void OnMinimiseClicked();
    void OnRetryClicked();
    void OnSelectAllClicked();
    // "取消下载" (and Esc while the download page is shown).
    void OnCancelDownloadClicked();
    // "返回列表": the catalogue page, while the downloads go on.
    void OnBackToListClicked();
    void BeginWindowMove();

    QMenu* menu() const { return m_menu; }
    QAction* switchModeAction() const { return m_switchMode; }
    ui::StatusPanel* statusPanel() const { return m_panel; }
    QTreeWidget* categoryTree() const { return m_tree; }
    QListWidget* tileList() const { return m_tileList; }
    QTreeWidget* checkList() const { return m_checkList; }
    QTabWidget* tabs() const { return m_tabs; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    ui::PictureButton* cancelButton() const { return m_cancelButton; }
    QPushButton* pauseButton() const { return m_pauseButton; }
    QPushButton* backToListButton() const { return m_backToList; }
    QListWidget* waitingList() const { return m_waitingList; }
    QPushButton* removeWaitingButton() const { return m_removeWaiting; }
    QLabel* timeLeftLabel() const { return m_timeLeft; }
    ui::NoticeBar* noticeBar() const { return m_noticeBar; }
    QAction* historyAction() const { return m_history; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool filterTreeInput(QEvent* event);
    bool downloadsActive() const;
    // A press on the tab headers while downloads run or wait shows the page pressed.
    bool switchPageByHeader(QEvent* event);
    void buildTitleArea();
    void buildCatalogueViews();
    void buildDownloadPage();
    void layoutCataloguePage();
    void setKeyboardOrder();
    void onPageShown(int page);
    // The window inside the screen's available area: the design size, or smaller with the
    // content scrolling.
    void fitToScreen();
    void OnTreeSelectionChanged(QTreeWidgetItem* current);

    AppState& m_state;
    std::string m_configFile;
    MainWindowActions m_actions;
    bool m_destroyedReported = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;  // holds every control at its design place
    QLabel* m_banner = nullptr;
    ui::PictureButton* m_menuButton = nullptr;
    ui::PictureButton* m_minimiseButton = nullptr;
    ui::PictureButton* m_closeButton = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_cataloguePage = nullptr;
    QWidget* m_downloadPage = nullptr;
    QListWidget* m_tileList = nullptr;
    QTreeWidget* m_checkList = nullptr;
    QCheckBox* m_selectAll = nullptr;
    ui::PictureButton* m_downloadButton = nullptr;
    QCheckBox* m_runAfter = nullptr;
    ui::PictureButton* m_cancelButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_backToList = nullptr;
    QLabel* m_timeLeft = nullptr;
    QLabel* m_queuePosition = nullptr;
    QListWidget* m_waitingList = nullptr;
    QPushButton* m_removeWaiting = nullptr;
    ui::NoticeBar* m_noticeBar = nullptr;
    ui::StatusPanel* m_panel = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_switchMode = nullptr;
    QAction* m_chooseFolder = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_history = nullptr;
    QAction* m_about = nullptr;
    QTimer* m_progressTimer = nullptr;
    QPlainTextEdit* m_output = nullptr;
};

}  // namespace ovelin::app
