#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <type_traits>

#include "app/about_window.h"
#include "app/app_state.h"
#include "app/desktop_integration.h"
#include "download/control_role.h"
#include "runtime/deployment_settings.h"
#include "ui/entry_check_list.h"
#include "ui/notice_bar.h"
#include "ui/picture_button.h"
#include "ui/progress_track.h"
#include "ui/status_panel.h"

namespace ovelin::app {

namespace {

using download::ControlRole;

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

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The control's layout name, and its accessible name and description, from the role table.
template <typename Object>
Object* named(Object* object, ControlRole role) {
    const download::ControlInfo& info = download::Control(role);
    object->setObjectName(fromView(info.layoutName));
    if constexpr (std::is_base_of_v<QWidget, Object>) {
        if (!info.accessibleName.empty()) object->setAccessibleName(fromView(info.accessibleName));
        if (!info.description.empty()) object->setAccessibleDescription(fromView(info.description));
    }
    return object;
}

QLabel* makeLabel(QWidget* parent, ControlRole role, const QString& text, const QRect& place) {
    auto* label = named(new QLabel(text, parent), role);
    label->setGeometry(place);
    return label;
}

QWidget* makeFrameLine(QWidget* parent, ControlRole role, const QRect& place) {
    auto* line = named(new QWidget(parent), role);
    line->setGeometry(place);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(26, 155, 249));
    line->setPalette(pal);
    return line;
}

// The check list's rows are as tall as its 32 x 32 image list, picture or not, so that the
// check boxes of neighbouring rows do not touch.
class ImageListRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(parent())) {
            size.setHeight(std::max(size.height(), view->iconSize().height()));
        }
        return size;
    }
    // The name column of a downloaded entry ends in a small green "已下载" mark.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != ui::EntryCheckList::kNameColumn ||
            !index.data(ui::EntryCheckList::kDownloadedRole).toBool()) {
            return;
        }
        const QString text = QStringLiteral("已下载");
        QFont font = option.font;
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text) + 8;
        const QRect mark(option.rect.right() - width - 2, option.rect.center().y() - 8, width, 16);
        painter->save();
        painter->setFont(font);
        painter->fillRect(mark, QColor(30, 120, 50));
        painter->setPen(Qt::white);
        painter->drawText(mark, Qt::AlignCenter, text);
        painter->restore();
    }
};

void setWhiteBackground(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    widget->setPalette(pal);
}

}  // namespace

MainWindow::MainWindow(AppState& state, std::string configFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_state(state),
      m_configFile(std::move(configFile)) {
    setObjectName(QStringLiteral("Razodudedoriz"));
    setWindowTitle(QStringLiteral("Razodudedoriz"));
    setFixedSize(kDesignSize);
    setWhiteBackground(this);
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
    setWhiteBackground(m_content);
    m_scroll->setWidget(m_content);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && m_content->isAncestorOf(now)) {
            m_scroll->ensureWidgetVisible(now, 8, 8);
        }
    });
    QWidget* const content = m_content;

    buildTitleArea();

    m_tree = named(new QTreeWidget(content), ControlRole::CategoryTree);
    m_tree->setGeometry(1, 60, 200, 452);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnTreeSelectionChanged(current); });

    m_runAfter = named(new QCheckBox(QStringLiteral("下载后运行软件"), content), ControlRole::RunAfterBox);
    m_runAfter->setGeometry(32, 504, 128, 24);

    m_tabs = named(new QTabWidget(content), ControlRole::TabControl);
    m_tabs->setGeometry(201, 60, 608, 490);
    m_tabs->installEventFilter(this);
    m_tabs->tabBar()->installEventFilter(this);
    // The tab headers take the focus so that a screen reader says which page shows; the keys
    // that would switch pages do nothing (the program alone switches them).
    m_tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    buildCatalogueViews();
    buildDownloadPage();
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::onPageShown);

    m_panel = new ui::StatusPanel(content);
    named(m_panel, ControlRole::StatusPanel);
    named(m_panel->pictureBox(), ControlRole::StatusPicture);
    named(m_panel->textLabel(), ControlRole::StatusText);
    named(m_panel->retryButton(), ControlRole::RetryButton);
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

    // Outcomes that need no answer show here, over the bottom of the tab control.
    m_noticeBar = named(new ui::NoticeBar(content), ControlRole::NoticeBar);
    named(m_noticeBar->textLabel(), ControlRole::NoticeText);
    m_noticeBar->setGeometry(202, 500, 606, 36);

    // The frame lies over everything else.
    makeFrameLine(content, ControlRole::FrameLeft, QRect(0, 0, 1, 550));
    makeFrameLine(content, ControlRole::FrameRight, QRect(809, 0, 1, 550));
    makeFrameLine(content, ControlRole::FrameTop, QRect(0, 0, 810, 1));
    makeFrameLine(content, ControlRole::FrameBottom, QRect(0, 539, 810, 1));

    m_menu = named(new QMenu(this), ControlRole::Menu);
    m_switchMode = m_menu->addAction(QString::fromUtf8(kToMultiTask));
    m_menu->addSeparator();
    m_chooseFolder = m_menu->addAction(QStringLiteral("设置下载目录"));
    m_openFolder = m_menu->addAction(QStringLiteral("打开下载目录"));
    m_history = m_menu->addAction(QStringLiteral("下载记录"));
    m_menu->addSeparator();
    m_about = m_menu->addAction(QStringLiteral("关于程序"));
    connect(m_switchMode, &QAction::triggered, this, &MainWindow::OnSwitchModeSelected);
    connect(m_about, &QAction::triggered, this, &MainWindow::OnAboutSelected);
    connect(m_chooseFolder, &QAction::triggered, this, [this] {
        if (m_actions.chooseDownloadFolder) {
            m_actions.chooseDownloadFolder();
        }
    });
    connect(m_openFolder, &QAction::triggered, this, [this] {
        if (m_actions.openDownloadFolder) {
            m_actions.openDownloadFolder();
        }
    });
    connect(m_history, &QAction::triggered, this, [this] {
        if (m_actions.showHistory) {
            m_actions.showHistory();
        }
    });

    // The menu from the keyboard: F10, Shift+F10, the menu key and Alt alone, wherever the focus is.
    const auto openMenuFromKeyboard = [this] {
        OnMenuButtonClicked();
        if (m_menu->isVisible() && !m_menu->actions().isEmpty()) {
            m_menu->setActiveAction(m_menu->actions().first());
        }
    };
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_F10), QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, openMenuFromKeyboard);
    }
    new AltTap(this, openMenuFromKeyboard);
    setKeyboardOrder();
}

// Tab and Shift+Tab follow the reading order: categories, the tab headers, the entries (or the
// status panel's retry button covering them), the multi-task buttons, the download page's cancel
// button followed by pause, the way back and the queue, the notice bar, "下载后运行软件", then the
// title-area buttons. Hidden controls are passed over.
void MainWindow::setKeyboardOrder() {
    const QList<QWidget*> order = {m_tree,           m_tabs->tabBar(), m_panel->retryButton(),
                                   m_tileList,       m_checkList,      m_downloadButton,
                                   m_selectAll,      m_cancelButton,   m_pauseButton,
                                   m_backToList,     m_waitingList,    m_removeWaiting,
                                   m_noticeBar,      m_runAfter,       m_menuButton,
                                   m_minimiseButton, m_closeButton};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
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
    if (page == 1) {
        m_cancelButton->setFocus(Qt::OtherFocusReason);
    } else if (m_state.DownloadMode == 2) {
        m_checkList->setFocus(Qt::OtherFocusReason);
    } else {
        m_tileList->setFocus(Qt::OtherFocusReason);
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

MainWindow::~MainWindow() {
    if (!m_destroyedReported && m_actions.destroyed) {
        m_destroyedReported = true;
        m_actions.destroyed();
    }
}

void MainWindow::setActions(MainWindowActions actions) {
    m_actions = std::move(actions);
}

void MainWindow::buildTitleArea() {
    m_banner = makeLabel(m_content, ControlRole::Banner, QStringLiteral("软件大全"), QRect(14, 15, 698, 32));
    QFont font = m_banner->font();
    font.setPixelSize(18);
    font.setBold(true);
    m_banner->setFont(font);
    m_banner->installEventFilter(this);

    m_menuButton = named(new ui::PictureButton(m_content), ControlRole::MenuButton);
    m_menuButton->setGeometry(731, 8, 16, 16);
    m_menuButton->setBuiltInPictures("menu_button");
    connect(m_menuButton, &QAbstractButton::clicked, this, &MainWindow::OnMenuButtonClicked);

    m_minimiseButton = named(new ui::PictureButton(m_content), ControlRole::MinimiseButton);
    m_minimiseButton->setGeometry(755, 9, 18, 18);
    m_minimiseButton->setBuiltInPictures("minimise_button");
    connect(m_minimiseButton, &QAbstractButton::clicked, this, &MainWindow::OnMinimiseClicked);

    m_closeButton = named(new ui::PictureButton(m_content), ControlRole::CloseButton);
    m_closeButton->setGeometry(779, 8, 18, 18);
    m_closeButton->setBuiltInPictures("close_button");
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.closeClicked) {
            m_actions.closeClicked();
        } else {
            close();
        }
    });
}

void MainWindow::buildCatalogueViews() {
    m_cataloguePage = new QWidget;
    m_cataloguePage->setObjectName(QStringLiteral("系统选择"));
    setWhiteBackground(m_cataloguePage);
    m_cataloguePage->installEventFilter(this);
    m_tabs->addTab(m_cataloguePage, QStringLiteral("系统选择"));

    m_tileList = named(new QListWidget(m_cataloguePage), ControlRole::TileList);

    auto* checkList = named(new ui::EntryCheckList(m_cataloguePage), ControlRole::CheckList);
    connect(checkList, &ui::EntryCheckList::tickAllRequested, this, [this] {
        m_selectAll->setChecked(true);
        OnSelectAllClicked();
    });
    m_checkList = checkList;
    m_checkList->setColumnCount(5);
    m_checkList->setHeaderLabels({QString(), QStringLiteral("软件名称"), QStringLiteral("日期"),
                                  QStringLiteral("大小"), QStringLiteral("描述")});
    const int widths[] = {50, 190, 100, 60, 190};
    for (int column = 0; column < 5; ++column) {
        m_checkList->setColumnWidth(column, widths[column]);
        m_checkList->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_checkList->header()->setStretchLastSection(false);
    m_checkList->setRootIsDecorated(false);
    m_checkList->setIconSize(QSize(32, 32));
    m_checkList->setItemDelegate(new ImageListRowDelegate(m_checkList));
    m_checkList->setUniformRowHeights(true);

    m_selectAll = named(new QCheckBox(QStringLiteral("全选"), m_cataloguePage), ControlRole::SelectAllBox);
    connect(m_selectAll, &QCheckBox::clicked, this, &MainWindow::OnSelectAllClicked);

    m_downloadButton = named(new ui::PictureButton(m_cataloguePage), ControlRole::DownloadSelectedButton);
    m_downloadButton->setBuiltInPictures("download_button");
    connect(m_downloadButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.startBatchDownload) {
            m_actions.startBatchDownload();
        }
    });
    layoutCataloguePage();
}

void MainWindow::layoutCataloguePage() {
    // The page's controls are placed relative to the tab control, headers included: the part
    // of a place that falls on the headers is cut off.
    const int pageTop = m_cataloguePage->mapTo(m_tabs, QPoint(0, 0)).y();
    auto place = [pageTop](QWidget* widget, const QRect& onTabControl) {
        QRect onPage = onTabControl.translated(0, -pageTop);
        if (onPage.top() < 0) {
            onPage.setTop(0);
        }
        widget->setGeometry(onPage);
    };
    place(m_tileList, QRect(0, 0, 608, 490));
    place(m_checkList, QRect(0, 0, 608, 410));
    place(m_selectAll, QRect(0, 444, 80, 16));
    place(m_downloadButton, QRect(192, 424, 192, 40));
}

void MainWindow::buildDownloadPage() {
    m_downloadPage = new QWidget;
    m_downloadPage->setObjectName(QStringLiteral("正在下载"));
    setWhiteBackground(m_downloadPage);
    m_downloadPage->installEventFilter(this);
    m_tabs->addTab(m_downloadPage, QStringLiteral("正在下载"));

    const QString pending = QStringLiteral("正在获取...");
    QWidget* page = m_downloadPage;
    // Each caption is the label of its value (buddy), so that a screen reader reads
    // "下载速度: 7.6M/S" as one.
    const struct {
        ControlRole caption;
        const char* captionText;
        ControlRole value;
        QString valueText;
        int top;
    } rows[] = {
        {ControlRole::PhaseCaption, "正在下载:", ControlRole::EntryName, pending, 24},
        {ControlRole::SpeedCaption, "下载速度:", ControlRole::SpeedValue, pending, 64},
        {ControlRole::AmountCaption, "已经下载:", ControlRole::AmountValue, pending, 98},
        {ControlRole::TotalCaption, "总共大小:", ControlRole::TotalValue, pending, 132},
        {ControlRole::FolderCaption, "下载路径:", ControlRole::FolderValue, pending, 166},
        {ControlRole::PercentCaption, "下载进度:", ControlRole::PercentValue, QStringLiteral("0%"), 200},
    };
    for (const auto& row : rows) {
        QLabel* caption =
            makeLabel(page, row.caption, QString::fromUtf8(row.captionText), QRect(24, row.top, 80, 24));
        QLabel* value = makeLabel(page, row.value, row.valueText, QRect(104, row.top, 480, 24));
        caption->setBuddy(value);
    }

    auto* track = named(new ui::ProgressTrack(page), ControlRole::ProgressTrack);
    track->setGeometry(24, 240, 560, 16);
    named(track->fill(), ControlRole::ProgressFill)->setGeometry(0, 0, 1, 16);

    // Holds the progress timer; it has nothing to show.
    auto* timerHolder = named(new QLabel(page), ControlRole::TimerHolder);
    timerHolder->setGeometry(584, 0, 1, 1);
    m_progressTimer = named(new QTimer(timerHolder), ControlRole::ProgressTimer);

    // Below the progress bar, in a part of the page that holds nothing else.
    m_cancelButton = named(new ui::PictureButton(page), ControlRole::CancelButton);
    m_cancelButton->setGeometry(447, 288, 137, 32);
    m_cancelButton->setBuiltInPictures("cancel_button");
    connect(m_cancelButton, &QAbstractButton::clicked, this, &MainWindow::OnCancelDownloadClicked);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // A notice showing goes first: Esc closes it and cancels nothing.
        if (m_noticeBar->isVisible()) {
            m_noticeBar->dismiss();
        } else if (m_tabs->currentIndex() == 1) {
            OnCancelDownloadClicked();
        }
    });

    // Beside the page's own controls: the time left under the bar, pause beside cancel, the way
    // back to the catalogue, and the queue.
    m_timeLeft = makeLabel(page, ControlRole::TimeLeftValue, QString(), QRect(24, 260, 560, 22));
    m_pauseButton = named(new QPushButton(QStringLiteral("暂停"), page), ControlRole::PauseButton);
    m_pauseButton->setGeometry(300, 288, 137, 32);
    m_pauseButton->setAutoDefault(false);
    connect(m_pauseButton, &QPushButton::clicked, this, [this] {
        if (m_actions.pauseOrResume) {
            m_actions.pauseOrResume();
        }
    });
    m_backToList = named(new QPushButton(QStringLiteral("返回列表"), page), ControlRole::BackToListButton);
    m_backToList->setGeometry(24, 288, 137, 32);
    m_backToList->setAutoDefault(false);
    connect(m_backToList, &QPushButton::clicked, this, &MainWindow::OnBackToListClicked);
    m_queuePosition = makeLabel(page, ControlRole::QueuePosition, QString(), QRect(24, 330, 560, 22));
    auto* waitingCaption = new QLabel(QStringLiteral("等待下载:"), page);
    waitingCaption->setGeometry(24, 354, 120, 20);
    m_waitingList = named(new QListWidget(page), ControlRole::WaitingList);
    m_waitingList->setGeometry(24, 376, 413, 84);
    m_waitingList->installEventFilter(this);
    waitingCaption->setBuddy(m_waitingList);
    m_removeWaiting =
        named(new QPushButton(QStringLiteral("移出队列"), page), ControlRole::RemoveWaitingButton);
    m_removeWaiting->setGeometry(447, 376, 137, 32);
    m_removeWaiting->setAutoDefault(false);
    connect(m_removeWaiting, &QPushButton::clicked, this, [this] {
        if (m_actions.removeWaiting && m_waitingList->currentRow() >= 0) {
            m_actions.removeWaiting(m_waitingList->currentRow());
        }
    });

    m_output = named(new QPlainTextEdit(page), ControlRole::OutputBox);
    m_output->setGeometry(7, 521, 599, 224);
    m_output->setReadOnly(true);
    m_output->hide();
}

void MainWindow::OnMainWindowCreated() {
    m_state.Painter.Attach(m_tree);
    // Windows colour values: white text on RGB(26, 155, 249).
    m_state.Painter.SetSelectedColors(0x00FFFFFF, 0x00F99B1A);
    m_state.Grid.Bind(this, m_tileList);
    m_state.Grid.SetFontName(m_state.GridFontName);
    m_state.Grid.SetButtonHandler([this](int index) {
        if (index < 0 || index >= m_state.Grid.tileCount() || !m_actions.startSingleDownload) {
            return;
        }
        m_actions.startSingleDownload(m_state.Grid.GetTile(index).title);
    });
    m_state.Grid.SetLinkHandler([](int) {});

    m_state.DownloadMode = ReadDownloadMode(m_state.Ini, m_configFile);
    ApplyMode(m_state.DownloadMode);

    m_panel->setPlacement(ui::StatusPanel::Placement::Full);
    m_panel->raise();
    fitToScreen();
    m_tree->setFocus(Qt::OtherFocusReason);  // the keyboard starts at the categories

    const QString title = QString::fromStdString(m_state.ProductTitle);
    setWindowTitle(title);
    m_banner->setText(title);

    if (m_actions.prepareWorkDir) {
        m_actions.prepareWorkDir();
    }
    if (m_actions.startLoader) {
        m_actions.startLoader();
    }
}

void MainWindow::ApplyMode(int mode) {
    const bool multiTask = mode == 2;
    m_switchMode->setText(QString::fromUtf8(multiTask ? kToNormal : kToMultiTask));
    m_tileList->setVisible(!multiTask);
    m_checkList->setVisible(multiTask);
    m_selectAll->setVisible(multiTask);
    m_downloadButton->setVisible(multiTask);
}

void MainWindow::OnSwitchModeSelected() {
    m_state.DownloadMode = m_switchMode->text() == QString::fromUtf8(kToMultiTask) ? 2 : 1;
    ApplyMode(m_state.DownloadMode);
    if (m_actions.reloadForModeSwitch) {
        m_actions.reloadForModeSwitch();
    }
}

void MainWindow::OnMenuButtonClicked() {
    if (m_tabs->currentIndex() == 1 || downloadsActive()) {
        return;  // no mode switch or folder change while downloads run or wait
    }
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void MainWindow::OnAboutSelected() {
    AboutWindow about(this);
    about.exec();
}

void MainWindow::OnMinimiseClicked() {
    showMinimized();
}

void MainWindow::OnRetryClicked() {
    if (m_actions.startLoader) {
        m_actions.startLoader();
    }
}

void MainWindow::OnSelectAllClicked() {
    const Qt::CheckState state = m_selectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < m_checkList->topLevelItemCount(); ++row) {
        m_checkList->topLevelItem(row)->setCheckState(0, state);
    }
}

void MainWindow::OnCancelDownloadClicked() {
    if (m_actions.cancelDownload) {
        m_actions.cancelDownload();
    }
}

void MainWindow::OnBackToListClicked() {
    m_tabs->setCurrentIndex(0);
}

bool MainWindow::downloadsActive() const {
    return m_actions.downloadsActive && m_actions.downloadsActive();
}

bool MainWindow::switchPageByHeader(QEvent* event) {
    if (!downloadsActive()) {
        return false;
    }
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
    if (current == nullptr || !m_actions.showCategory) {
        return;
    }
    m_actions.showCategory(current->text(0).toStdString());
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

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_actions.closeRequest && !m_actions.closeRequest()) {
        event->ignore();
        return;
    }
    event->accept();
    // The window is gone for good: what still runs for it stops now.
    if (!m_destroyedReported && m_actions.destroyed) {
        m_destroyedReported = true;
        m_actions.destroyed();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cataloguePage && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        layoutCataloguePage();
    }
    if (watched == m_tree->viewport()) {
        return filterTreeInput(event);
    }
    if (watched == m_waitingList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (m_actions.removeWaiting && m_waitingList->currentRow() >= 0) {
            m_actions.removeWaiting(m_waitingList->currentRow());
        }
        return true;
    }
    const bool tabControl = watched == m_tabs || watched == m_tabs->tabBar();
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (tabControl || watched == m_banner || watched == m_cataloguePage || watched == m_downloadPage)) {
        // While downloads run or wait the headers switch between browsing and the download page;
        // otherwise the program alone switches pages and a press moves the window.
        if (watched == m_tabs->tabBar() && switchPageByHeader(event)) {
            return true;
        }
        BeginWindowMove();
        return tabControl;
    }
    if (tabControl && (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::Wheel)) {
        return true;
    }
    if (watched == m_tabs->tabBar() && event->type() == QEvent::KeyPress && !downloadsActive()) {
        // The headers take the focus but switch the page only while downloads run or wait.
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return true;
            default:
                break;
        }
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
