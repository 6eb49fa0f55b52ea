#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "app/about_window.h"
#include "app/app_state.h"
#include "app/catalogue_page.h"
#include "app/desktop_integration.h"
#include "app/download_page.h"
#include "catalogue/entry_search.h"
#include "download/aria2_command.h"
#include "runtime/aria2_version.h"
#include "runtime/deployment_settings.h"
#include "ui/control_role.h"
#include "ui/control_setup.h"
#include "ui/entry_check_list.h"
#include "ui/notice_bar.h"
#include "ui/picture_button.h"
#include "ui/status_panel.h"

namespace ovelin::app {

namespace {

using ui::ControlRole;

constexpr const char* kToMultiTask = "切换至多任务下载";
constexpr const char* kToNormal = "切换至普通下载";
constexpr QSize kDesignSize(810, 540);

// Alt pressed and released on its own opens the menu, as in Windows programs: nothing else
// pressed, clicked or switched to meanwhile (Alt+F4, Alt+Tab and Alt with a drag stay what they are).
class AltTap : public QObject {
  public:
    AltTap(QWidget* window, std::function<void()> tapped)
        : QObject(window), m_window(window), m_tapped(std::move(tapped)) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                // The window's own widgets only; a key event reaches their QWindow first.
                if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_window) break;
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->isAutoRepeat()) break;
                const bool altAlone =
                    key->key() == Qt::Key_Alt &&
                    (key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) == Qt::NoModifier;
                if (event->type() == QEvent::KeyPress) {
                    m_armed = altAlone;
                } else if (m_armed && altAlone) {
                    m_armed = false;
                    m_tapped();
                } else {
                    m_armed = false;
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::WindowDeactivate:
                m_armed = false;
                break;
            default:
                break;
        }
        return false;
    }

  private:
    QWidget* m_window;
    std::function<void()> m_tapped;
    bool m_armed = false;
};

using ui::Named;

QWidget* makeFrameLine(QWidget* parent, ControlRole role, const QRect& place) {
    auto* line = Named(new QWidget(parent), role);
    line->setGeometry(place);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(26, 155, 249));
    line->setPalette(pal);
    return line;
}

}  // namespace

MainWindow::MainWindow(AppState& state, std::string configFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_state(state),
      m_configFile(std::move(configFile)) {
    setObjectName(QStringLiteral("Razodudedoriz"));
    setWindowTitle(QStringLiteral("Razodudedoriz"));
    setFixedSize(kDesignSize);
    ui::SetWhiteBackground(this);
    setWindowIcon(ApplicationIcon());

    // The controls sit at their design places on a content widget of the design size; on a
    // screen too small for it (say 150 % on 1280 x 800) the window shrinks to the screen and the
    // content scrolls, following the keyboard focus.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setGeometry(rect());
    m_content = new QWidget;
    m_content->setFixedSize(kDesignSize);
    ui::SetWhiteBackground(m_content);
    m_scroll->setWidget(m_content);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && m_content->isAncestorOf(now)) {
            m_scroll->ensureWidgetVisible(now, 8, 8);
        }
    });
    QWidget* const content = m_content;

    buildTitleArea();

    m_tree = Named(new QTreeWidget(content), ControlRole::CategoryTree);
    m_tree->setGeometry(1, 60, 200, 452);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnTreeSelectionChanged(current); });

    m_runAfter = Named(new QCheckBox(QStringLiteral("下载后运行软件"), content), ControlRole::RunAfterBox);
    m_runAfter->setGeometry(32, 504, 128, 24);

    m_tabs = Named(new QTabWidget(content), ControlRole::TabControl);
    m_tabs->setGeometry(201, 60, 608, 490);
    m_tabs->installEventFilter(this);
    m_tabs->tabBar()->installEventFilter(this);
    // The tab headers take the focus so that a screen reader says which page shows; the arrows
    // switch pages there as in any tab control.
    m_tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    buildPages();
    buildIdlePanel();
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::onPageShown);

    m_panel = new ui::StatusPanel(content);
    Named(m_panel, ControlRole::StatusPanel);
    Named(m_panel->pictureBox(), ControlRole::StatusPicture);
    Named(m_panel->textLabel(), ControlRole::StatusText);
    Named(m_panel->retryButton(), ControlRole::RetryButton);
    connect(m_panel, &ui::StatusPanel::retryClicked, this, &MainWindow::OnRetryClicked);
    connect(m_panel, &ui::StatusPanel::leftPressed, this, &MainWindow::BeginWindowMove);
    // The panel belongs to the catalogue page: it never covers the download page, and comes back
    // with the catalogue page in the state the catalogue reached meanwhile.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) {
            m_panel->hide();
        } else if (m_panel->state() != ui::StatusPanel::State::Hidden) {
            m_panel->show();
            m_panel->raise();
        }
    });

    // Outcomes that need no answer show here, in the title area beside the banner's text: over
    // the bottom of the tab control it would cover the check list's buttons and the last tile.
    m_noticeBar = Named(new ui::NoticeBar(content), ControlRole::NoticeBar);
    Named(m_noticeBar->textLabel(), ControlRole::NoticeText);
    m_noticeBar->setGeometry(200, 10, 524, 40);

    buildSearchBox();

    // The frame lies over everything else.
    makeFrameLine(content, ControlRole::FrameLeft, QRect(0, 0, 1, 550));
    makeFrameLine(content, ControlRole::FrameRight, QRect(809, 0, 1, 550));
    makeFrameLine(content, ControlRole::FrameTop, QRect(0, 0, 810, 1));
    makeFrameLine(content, ControlRole::FrameBottom, QRect(0, 539, 810, 1));

    buildMenu();
    setKeyboardOrder();
}

MainWindow::~MainWindow() {
    reportClosedForGood();
}

void MainWindow::buildTitleArea() {
    m_banner = ui::MakeNamedLabel(m_content, ControlRole::Banner, QStringLiteral("软件大全"),
                                  QRect(14, 15, 698, 32));
    QFont font = m_banner->font();
    font.setPixelSize(18);
    font.setBold(true);
    m_banner->setFont(font);
    m_banner->installEventFilter(this);

    m_menuButton = Named(new ui::PictureButton(m_content), ControlRole::MenuButton);
    m_menuButton->setGeometry(731, 8, 16, 16);
    m_menuButton->setBuiltInPictures("menu_button");
    connect(m_menuButton, &QAbstractButton::clicked, this, &MainWindow::OnMenuButtonClicked);

    m_minimiseButton = Named(new ui::PictureButton(m_content), ControlRole::MinimiseButton);
    m_minimiseButton->setGeometry(755, 9, 18, 18);
    m_minimiseButton->setBuiltInPictures("minimise_button");
    connect(m_minimiseButton, &QAbstractButton::clicked, this, &MainWindow::OnMinimiseClicked);

    m_closeButton = Named(new ui::PictureButton(m_content), ControlRole::CloseButton);
    m_closeButton->setGeometry(779, 8, 18, 18);
    m_closeButton->setBuiltInPictures("close_button");
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (isSignalConnected(QMetaMethod::fromSignal(&MainWindow::closeButtonClicked))) {
            emit closeButtonClicked();
        } else {
            close();
        }
    });
}

void MainWindow::buildPages() {
    m_cataloguePage = new CataloguePage(m_tabs);
    m_cataloguePage->installEventFilter(this);
    connect(m_cataloguePage, &CataloguePage::downloadSelectedClicked, this,
            &MainWindow::batchDownloadRequested);

    m_downloadPage = new DownloadPage;
    m_downloadPage->installEventFilter(this);
    m_tabs->addTab(m_downloadPage, QStringLiteral("正在下载"));
    connect(m_downloadPage, &DownloadPage::cancelClicked, this, &MainWindow::OnCancelDownloadClicked);
    connect(m_downloadPage, &DownloadPage::pauseOrResumeClicked, this, &MainWindow::pauseOrResumeRequested);
    connect(m_downloadPage, &DownloadPage::backToListClicked, this, &MainWindow::OnBackToListClicked);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // In the search box Esc empties it; a notice showing goes next: Esc closes it. On the
        // download page Esc goes back to the list, as "返回列表" does; it never cancels (that asks
        // through "取消下载").
        if (m_searchBox->hasFocus() && !m_searchBox->text().isEmpty()) {
            m_searchBox->clear();
        } else if (m_noticeBar->isVisible()) {
            m_noticeBar->dismiss();
        } else if (m_tabs->currentIndex() == 1 && downloadsActive()) {
            OnBackToListClicked();
        }
    });
}

void MainWindow::buildIdlePanel() {
    // A sibling in the download page's place rather than a part of it: the page's own controls
    // stay as they are, hidden (out of the Tab order) while the panel shows.
    m_idlePanel = new QWidget(m_tabs);
    m_idlePanel->setObjectName(QStringLiteral("idleDownloadsPanel"));
    m_idlePanel->setAccessibleName(QStringLiteral("没有正在进行的下载"));
    ui::SetWhiteBackground(m_idlePanel);
    auto* caption = new QLabel(QStringLiteral("没有正在进行的下载"), m_idlePanel);
    caption->setObjectName(QStringLiteral("idleDownloadsLabel"));
    caption->setGeometry(20, 16, 560, 24);
    QFont font = caption->font();
    font.setPixelSize(16);
    caption->setFont(font);
    auto* latest = new QLabel(QStringLiteral("最近的下载:"), m_idlePanel);
    latest->setObjectName(QStringLiteral("recentRecordsLabel"));
    latest->setGeometry(20, 52, 560, 20);
    m_recentRecords = new QListWidget(m_idlePanel);
    m_recentRecords->setObjectName(QStringLiteral("recentRecordsList"));
    m_recentRecords->setAccessibleName(QStringLiteral("最近的下载"));
    m_recentRecords->setGeometry(20, 76, 560, 150);
    latest->setBuddy(m_recentRecords);
    m_idleHistory = new QPushButton(QStringLiteral("下载记录"), m_idlePanel);
    m_idleHistory->setObjectName(QStringLiteral("idleHistoryButton"));
    m_idleHistory->setAccessibleName(QStringLiteral("下载记录"));
    m_idleHistory->setAccessibleDescription(QStringLiteral("打开下载记录，包括未完成的下载"));
    m_idleHistory->setGeometry(20, 240, 120, 30);
    m_idleHistory->setAutoDefault(true);
    connect(m_idleHistory, &QPushButton::clicked, this, &MainWindow::historyRequested);
    m_idlePanel->hide();
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::updateIdlePanel);
}

void MainWindow::updateIdlePanel() {
    const bool onPage = m_tabs->currentIndex() == 1;
    const bool cover = onPage && !downloadsActive();
    if (cover == m_idlePanel->isVisible()) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (cover) {
        m_idlePanel->setGeometry(QRect(m_downloadPage->mapTo(m_tabs, QPoint(0, 0)), m_downloadPage->size()));
        m_idlePanel->show();
        m_idlePanel->raise();
        m_downloadPage->hide();
        if (focus == nullptr || m_downloadPage->isAncestorOf(focus)) {
            m_idleHistory->setFocus(Qt::OtherFocusReason);
        }
    } else {
        const bool focusInPanel = focus == nullptr || m_idlePanel->isAncestorOf(focus);
        m_idlePanel->hide();
        if (onPage) {
            m_downloadPage->show();
            // A download that starts while the panel has the focus hands it to "取消下载".
            if (focusInPanel) m_downloadPage->cancelButton()->setFocus(Qt::OtherFocusReason);
        }
    }
}

void MainWindow::showDownloadCount(int active) {
    m_tabs->setTabText(1,
                       active > 0 ? QStringLiteral("正在下载 (%1)").arg(active) : QStringLiteral("正在下载"));
    updateIdlePanel();
}

void MainWindow::setRecentRecords(const QStringList& lines) {
    m_recentRecords->clear();
    m_recentRecords->addItems(lines);
}

void MainWindow::buildMenu() {
    m_menu = Named(new QMenu(this), ControlRole::Menu);
    m_switchMode = m_menu->addAction(QString::fromUtf8(kToMultiTask));
    m_menu->addSeparator();
    m_chooseFolder = m_menu->addAction(QStringLiteral("设置下载目录"));
    m_openFolder = m_menu->addAction(QStringLiteral("打开下载目录"));
    m_history = m_menu->addAction(QStringLiteral("下载记录"));
    m_settings = m_menu->addAction(QStringLiteral("设置"));
    m_menu->addSeparator();
    m_about = m_menu->addAction(QStringLiteral("关于程序"));
    connect(m_switchMode, &QAction::triggered, this, &MainWindow::OnSwitchModeSelected);
    connect(m_about, &QAction::triggered, this, &MainWindow::OnAboutSelected);
    connect(m_chooseFolder, &QAction::triggered, this, &MainWindow::chooseFolderRequested);
    connect(m_openFolder, &QAction::triggered, this, &MainWindow::openFolderRequested);
    connect(m_history, &QAction::triggered, this, &MainWindow::historyRequested);
    connect(m_settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    // Downloads never close the menu: only what cannot change under a running or waiting queue
    // (the mode, the download folder) is disabled, and its tooltip says why.
    m_menu->setToolTipsVisible(true);
    connect(m_menu, &QMenu::aboutToShow, this, &MainWindow::updateMenuItems);

    // The menu from the keyboard: F10, Shift+F10, the menu key and Alt alone, wherever the focus is.
    const auto openMenuFromKeyboard = [this] {
        OnMenuButtonClicked();
        if (!m_menu->isVisible()) return;
        for (QAction* action : m_menu->actions()) {
            if (action->isEnabled() && !action->isSeparator()) {
                m_menu->setActiveAction(action);
                break;
            }
        }
    };
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_F10), QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, openMenuFromKeyboard);
    }
    new AltTap(this, openMenuFromKeyboard);
}

// Tab and Shift+Tab follow the reading order: categories, the tab headers, the search box, the
// entries (or the
// status panel's retry button covering them), the multi-task buttons, the download page's cancel
// button followed by pause, the way back and the queue, the notice bar, "下载后运行软件", then the
// title-area buttons. Hidden controls are passed over.
void MainWindow::setKeyboardOrder() {
    const CataloguePage& entries = *m_cataloguePage;
    const DownloadPage& downloads = *m_downloadPage;
    QList<QWidget*> order = {m_tree,
                             m_tabs->tabBar(),
                             m_searchBox,
                             m_panel->retryButton(),
                             entries.tileList(),
                             entries.checkList(),
                             entries.downloadButton(),
                             entries.selectAllBox()};
    order += downloads.keyboardOrder();
    order += {m_recentRecords, m_idleHistory};
    order += {m_noticeBar, m_runAfter, m_menuButton, m_minimiseButton, m_closeButton};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    m_keyboardOrder.assign(order.begin(), order.end());
}

// Tab and Shift+Tab go round the order above, the close button followed by the categories. Qt's
// own chain also holds the controls that are in no list (the tab control, whose focus goes to its
// headers, sits after the close button there), so it is not followed for the window's areas.
bool MainWindow::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    // The notice bar's buttons count as the bar: Tab goes through them, then on.
    std::vector<QWidget*> order;
    for (QWidget* widget : m_keyboardOrder) {
        order.push_back(widget);
        if (widget == m_noticeBar) {
            for (QPushButton* button : m_noticeBar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
                order.push_back(button);
            }
        }
    }
    const auto at = std::find(order.begin(), order.end(), focus);
    if (at == order.end()) {
        return QWidget::focusNextPrevChild(next);
    }
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t from = at - order.begin();
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        QWidget* candidate =
            order[static_cast<std::size_t>(((from + (next ? step : -step)) % count + count) % count)];
        if (candidate->isVisibleTo(this) && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// A page that shows takes the keyboard focus with it: the download page gives it to "取消下载",
// the catalogue page back to the entries.
void MainWindow::onPageShown(int page) {
    QWidget* focus = QApplication::focusWidget();
    const bool onOtherPage =
        focus == nullptr || focus == this || !focus->isVisible() ||
        (page == 1 ? m_cataloguePage->isAncestorOf(focus) : m_downloadPage->isAncestorOf(focus));
    if (!onOtherPage) {
        return;
    }
    if (page == 1 && !downloadsActive()) {
        m_idleHistory->setFocus(Qt::OtherFocusReason);
    } else if (page == 1) {
        m_downloadPage->cancelButton()->setFocus(Qt::OtherFocusReason);
    } else if (m_state.DownloadMode == 2) {
        m_cataloguePage->checkList()->setFocus(Qt::OtherFocusReason);
    } else {
        m_cataloguePage->tileList()->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::fitToScreen() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize size = kDesignSize.boundedTo(available.size());
    setFixedSize(size);
    m_scroll->setGeometry(rect());
    m_scroll->setHorizontalScrollBarPolicy(size.width() < kDesignSize.width() ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(size.height() < kDesignSize.height() ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
    move(available.left() + (available.width() - size.width()) / 2,
         available.top() + (available.height() - size.height()) / 2);
}

void MainWindow::OnMainWindowCreated() {
    m_state.Painter.Attach(m_tree);
    // Windows colour values: white text on RGB(26, 155, 249).
    m_state.Painter.SetSelectedColors(0x00FFFFFF, 0x00F99B1A);
    m_state.Grid.Bind(this, m_cataloguePage->tileList());
    m_state.Grid.SetFontName(m_state.GridFontName);
    m_state.Grid.SetButtonHandler([this](int index) {
        if (index < 0 || index >= m_state.Grid.tileCount()) {
            return;
        }
        emit singleDownloadRequested(m_state.Grid.GetTile(index).title);
    });
    m_state.Grid.SetLinkHandler([](int) {});

    m_state.DownloadMode = runtime::ReadDownloadMode(m_state.Ini, m_configFile);
    ApplyMode(m_state.DownloadMode);

    m_panel->setPlacement(ui::StatusPanel::Placement::Full);
    m_panel->raise();
    fitToScreen();
    m_tree->setFocus(Qt::OtherFocusReason);  // the keyboard starts at the categories

    const QString title = QString::fromStdString(m_state.ProductTitle);
    setWindowTitle(title);
    m_banner->setText(title);

    emit workDirNeeded();
    emit loadRequested();
}

void MainWindow::ApplyMode(int mode) {
    const bool multiTask = mode == 2;
    m_switchMode->setText(QString::fromUtf8(multiTask ? kToNormal : kToMultiTask));
    m_cataloguePage->showMode(multiTask);
}

void MainWindow::OnSwitchModeSelected() {
    m_state.DownloadMode = m_switchMode->text() == QString::fromUtf8(kToMultiTask) ? 2 : 1;
    ApplyMode(m_state.DownloadMode);
    emit modeSwitched();
}

void MainWindow::updateMenuItems() {
    const bool busy = downloadsActive();
    const QString why = busy ? QStringLiteral("下载进行中,完成后才能更改") : QString();
    for (QAction* action : {m_switchMode, m_chooseFolder, m_settings}) {
        action->setEnabled(!busy);
        action->setToolTip(why);  // empty: the item's own text
    }
}

void MainWindow::OnMenuButtonClicked() {
    updateMenuItems();
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void MainWindow::OnAboutSelected() {
    AboutFacts facts{m_state.CatalogueSource, std::nullopt};
    // The aria2 the downloads run: the copy in the work folder, once it is prepared.
    if (!m_state.WorkDir.empty()) {
        const QString aria2 = QDir(QString::fromStdString(m_state.WorkDir))
                                  .filePath(QString::fromUtf8(download::kAria2FileName.data(),
                                                              static_cast<qsizetype>(download::kAria2FileName.size())));
        facts.aria2Version = runtime::Aria2Version(aria2.toStdString());
    }
    AboutWindow about(facts, this);
    about.exec();
}

void MainWindow::OnMinimiseClicked() {
    showMinimized();
}

void MainWindow::OnRetryClicked() {
    emit loadRequested();
}

void MainWindow::OnCancelDownloadClicked() {
    emit cancelRequested();
}

void MainWindow::OnBackToListClicked() {
    m_tabs->setCurrentIndex(0);
}

void MainWindow::showPage(int page) {
    m_tabs->setCurrentIndex(page);
}

bool MainWindow::runAfterDownload() const {
    return m_runAfter->isChecked();
}

QListWidget* MainWindow::tileList() const {
    return m_cataloguePage->tileList();
}

QTreeWidget* MainWindow::checkList() const {
    return m_cataloguePage->checkList();
}

QCheckBox* MainWindow::selectAllBox() const {
    return m_cataloguePage->selectAllBox();
}

ui::PictureButton* MainWindow::cancelButton() const {
    return m_downloadPage->cancelButton();
}

QPushButton* MainWindow::pauseButton() const {
    return m_downloadPage->pauseButton();
}

QPushButton* MainWindow::backToListButton() const {
    return m_downloadPage->backToListButton();
}

QListWidget* MainWindow::waitingList() const {
    return m_downloadPage->waitingList();
}

QPushButton* MainWindow::removeWaitingButton() const {
    return m_downloadPage->removeWaitingButton();
}

QLabel* MainWindow::timeLeftLabel() const {
    return m_downloadPage->timeLeftLabel();
}

// The download page knows whether downloads run or wait: it offers the way back to the list then.
bool MainWindow::downloadsActive() const {
    return m_downloadPage->isRunning();
}

bool MainWindow::switchPageByHeader(QEvent* event) {
    const int page = m_tabs->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (page < 0) {
        return false;
    }
    m_tabs->setCurrentIndex(page);
    return true;
}

void MainWindow::BeginWindowMove() {
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}

void MainWindow::OnTreeSelectionChanged(QTreeWidgetItem* current) {
    // Whatever made a category current (a click, the arrow keys, an assistive tool) shows it:
    // the highlighted category and the entries beside it never disagree. The load's own choice
    // of the first category does not come here (it shows that category itself).
    if (current == nullptr) {
        return;
    }
    // A category picked during a search ends it: the views show that category.
    endSearchQuietly();
    emit categoryChosen(categoryName(current));
}

std::string MainWindow::categoryName(const QTreeWidgetItem* item) {
    const QVariant name = item->data(0, Qt::UserRole);
    return (name.isValid() ? name.toString() : item->text(0)).toStdString();
}

void MainWindow::showSearchCounts(const std::vector<std::size_t>& counts) {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        const QString name = QString::fromStdString(categoryName(item));
        const auto at = static_cast<std::size_t>(i);
        item->setText(0, at < counts.size() ? QStringLiteral("%1 (%2)").arg(name).arg(counts[at]) : name);
    }
}

void MainWindow::repeatSearch() {
    if (m_searching) emit searchRequested(m_searchBox->text().toStdString());
}

void MainWindow::raiseSearchBox() {
    if (m_panel->placement() == ui::StatusPanel::Placement::Right) m_searchBox->raise();
}

// The box sits at the right end of the tab headers' row, where no header reaches: it covers no
// control, and it filters what the catalogue page shows, so it goes away with that page.
void MainWindow::buildSearchBox() {
    m_searchBox = Named(new QLineEdit(m_content), ControlRole::SearchBox);
    m_searchBox->setPlaceholderText(QStringLiteral("搜索软件"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setGeometry(603, 61, 200, 22);
    connect(m_searchBox, &QLineEdit::textChanged, this, &MainWindow::onSearchEdited);
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int page) { m_searchBox->setVisible(page != 1); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        if (m_tabs->currentIndex() == 1) m_tabs->setCurrentIndex(0);
        m_searchBox->raise();
        m_searchBox->setFocus(Qt::ShortcutFocusReason);
        m_searchBox->selectAll();
    });
}

void MainWindow::onSearchEdited(const QString& text) {
    const std::string typed = text.toStdString();
    if (!catalogue::EntrySearch(typed).empty()) {
        m_searching = true;
        emit searchRequested(typed);
        return;
    }
    // No words left: back to the category the tree shows.
    if (!m_searching) return;
    m_searching = false;
    if (QTreeWidgetItem* current = m_tree->currentItem()) emit categoryChosen(categoryName(current));
}

void MainWindow::endSearchQuietly() {
    m_searching = false;
    const QSignalBlocker quiet(m_searchBox);
    m_searchBox->clear();
}

// A category is picked by a left click on it. The tree's own reaction to other buttons and to
// dragging with the button held would change the selection too, so those never reach it.
bool MainWindow::filterTreeInput(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    }
    return false;
}

// Enter on a focused push button presses it, as Space does (a button outside a dialog leaves
// Enter to its parents).
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button != nullptr && button->window() == this && button->isEnabled()) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested(event);
    if (!event->isAccepted()) {
        return;
    }
    // The window is gone for good: what still runs for it stops now.
    reportClosedForGood();
}

void MainWindow::reportClosedForGood() {
    if (!m_closedReported) {
        m_closedReported = true;
        emit closedForGood();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport()) {
        return filterTreeInput(event);
    }
    const bool tabControl = watched == m_tabs || watched == m_tabs->tabBar();
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (tabControl || watched == m_banner || watched == m_cataloguePage || watched == m_downloadPage)) {
        // The headers switch between browsing and the download page (which says "没有正在进行的下载"
        // while nothing downloads); a press beside them moves the window.
        if (watched == m_tabs->tabBar() && switchPageByHeader(event)) {
            return true;
        }
        BeginWindowMove();
        return tabControl;
    }
    if (tabControl && (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::Wheel)) {
        return true;
    }
    if (watched == m_tabs && event->type() == QEvent::KeyPress) {
        // Ctrl+Tab and Ctrl+PageUp/PageDown would switch pages too.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool pageKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                             key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        if (pageKey && key->modifiers().testFlag(Qt::ControlModifier)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ovelin::app
