#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>

#include "app/about_window.h"
#include "app/app_state.h"
#include "app/deployment_settings.h"
#include "app/desktop_integration.h"
#include "ui/picture_button.h"
#include "ui/status_panel.h"

namespace ovelin::app {

namespace {

constexpr const char* kToMultiTask = "切换至多任务下载";
constexpr const char* kToNormal = "切换至普通下载";

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    return label;
}

QWidget* makeFrameLine(QWidget* parent, const char* name, const QRect& place) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromUtf8(name));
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
    setFixedSize(810, 540);
    setWhiteBackground(this);
    setWindowIcon(ApplicationIcon());

    buildTitleArea();

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setGeometry(1, 60, 200, 452);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnTreeSelectionChanged(current); });

    m_runAfter = new QCheckBox(QStringLiteral("下载后运行软件"), this);
    m_runAfter->setObjectName(QStringLiteral("选择框2"));
    m_runAfter->setGeometry(32, 504, 128, 24);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("选择夹1"));
    m_tabs->setGeometry(201, 60, 608, 490);
    m_tabs->installEventFilter(this);
    m_tabs->tabBar()->installEventFilter(this);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    buildCatalogueViews();
    buildDownloadPage();

    m_panel = new ui::StatusPanel(this);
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

    // The frame lies over everything else.
    makeFrameLine(this, "左边框", QRect(0, 0, 1, 550));
    makeFrameLine(this, "左边框1", QRect(809, 0, 1, 550));
    makeFrameLine(this, "左边框2", QRect(0, 0, 810, 1));
    makeFrameLine(this, "左边框3", QRect(0, 539, 810, 1));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("菜单"));
    m_switchMode = m_menu->addAction(QString::fromUtf8(kToMultiTask));
    m_menu->addSeparator();
    m_chooseFolder = m_menu->addAction(QStringLiteral("设置下载目录"));
    m_openFolder = m_menu->addAction(QStringLiteral("打开下载目录"));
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
    m_banner = makeLabel(this, "透明标签55", QStringLiteral("软件大全"), QRect(14, 15, 698, 32));
    QFont font = m_banner->font();
    font.setPixelSize(18);
    font.setBold(true);
    m_banner->setFont(font);
    m_banner->installEventFilter(this);

    m_menuButton = new ui::PictureButton(this);
    m_menuButton->setObjectName(QStringLiteral("图形按钮9"));
    m_menuButton->setGeometry(731, 8, 16, 16);
    m_menuButton->setBuiltInPictures("menu_button");
    connect(m_menuButton, &QAbstractButton::clicked, this, &MainWindow::OnMenuButtonClicked);

    m_minimiseButton = new ui::PictureButton(this);
    m_minimiseButton->setObjectName(QStringLiteral("图形按钮12"));
    m_minimiseButton->setGeometry(755, 9, 18, 18);
    m_minimiseButton->setBuiltInPictures("minimise_button");
    connect(m_minimiseButton, &QAbstractButton::clicked, this, &MainWindow::OnMinimiseClicked);

    m_closeButton = new ui::PictureButton(this);
    m_closeButton->setObjectName(QStringLiteral("图形按钮14"));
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

    m_tileList = new QListWidget(m_cataloguePage);
    m_tileList->setObjectName(QStringLiteral("选择列表框1"));

    m_checkList = new QTreeWidget(m_cataloguePage);
    m_checkList->setObjectName(QStringLiteral("超级列表框1"));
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

    m_selectAll = new QCheckBox(QStringLiteral("全选"), m_cataloguePage);
    m_selectAll->setObjectName(QStringLiteral("选择框1"));
    connect(m_selectAll, &QCheckBox::clicked, this, &MainWindow::OnSelectAllClicked);

    m_downloadButton = new ui::PictureButton(m_cataloguePage);
    m_downloadButton->setObjectName(QStringLiteral("图形按钮1"));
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
    makeLabel(page, "透明标签3", QStringLiteral("正在下载:"), QRect(24, 24, 80, 24));
    makeLabel(page, "透明标签4", pending, QRect(104, 24, 480, 24));
    makeLabel(page, "透明标签36", QStringLiteral("下载速度:"), QRect(24, 64, 80, 24));
    makeLabel(page, "透明标签35", pending, QRect(104, 64, 480, 24));
    makeLabel(page, "透明标签32", QStringLiteral("已经下载:"), QRect(24, 98, 80, 24));
    makeLabel(page, "透明标签30", pending, QRect(104, 98, 480, 24));
    makeLabel(page, "透明标签31", QStringLiteral("总共大小:"), QRect(24, 132, 80, 24));
    makeLabel(page, "透明标签29", pending, QRect(104, 132, 480, 24));
    makeLabel(page, "透明标签37", QStringLiteral("下载路径:"), QRect(24, 166, 80, 24));
    makeLabel(page, "透明标签33", pending, QRect(104, 166, 480, 24));
    makeLabel(page, "透明标签20", QStringLiteral("下载进度:"), QRect(24, 200, 80, 24));
    makeLabel(page, "透明标签21", QStringLiteral("0%"), QRect(104, 200, 480, 24));

    auto* track = new QLabel(page);
    track->setObjectName(QStringLiteral("图片框9"));
    track->setGeometry(24, 240, 560, 16);
    track->setAutoFillBackground(true);
    QPalette trackPalette = track->palette();
    trackPalette.setColor(QPalette::Window, QColor(230, 230, 230));
    track->setPalette(trackPalette);

    auto* fill = new QLabel(track);
    fill->setObjectName(QStringLiteral("标签34"));
    fill->setGeometry(0, 0, 1, 16);
    fill->setAutoFillBackground(true);
    QPalette fillPalette = fill->palette();
    fillPalette.setColor(QPalette::Window, QColor(26, 155, 249));
    fill->setPalette(fillPalette);

    // Holds the progress timer; it has nothing to show.
    auto* timerHolder = new QLabel(page);
    timerHolder->setObjectName(QStringLiteral("图片框11"));
    timerHolder->setGeometry(584, 0, 1, 1);
    m_progressTimer = new QTimer(timerHolder);
    m_progressTimer->setObjectName(QStringLiteral("时钟1"));

    // Below the progress bar, in a part of the page that holds nothing else.
    m_cancelButton = new ui::PictureButton(page);
    m_cancelButton->setObjectName(QStringLiteral("图形按钮30"));  // a control of its own, "取消下载"
    m_cancelButton->setGeometry(447, 288, 137, 32);
    m_cancelButton->setBuiltInPictures("cancel_button");
    connect(m_cancelButton, &QAbstractButton::clicked, this, &MainWindow::OnCancelDownloadClicked);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_tabs->currentIndex() == 1) {
            OnCancelDownloadClicked();
        }
    });

    m_output = new QPlainTextEdit(page);
    m_output->setObjectName(QStringLiteral("编辑框1"));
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
    if (m_tabs->currentIndex() == 1) {
        return;  // no mode switch or folder change during a download
    }
    m_menu->popup(mapToGlobal(QPoint(m_menuButton->x(), m_menuButton->y() + m_menuButton->height())));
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

void MainWindow::BeginWindowMove() {
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}

void MainWindow::OnTreeSelectionChanged(QTreeWidgetItem* current) {
    // Only a mouse click picks a category; keyboard moves and the program's own selection
    // leave the view as it is.
    if (!m_mouseOnTree || current == nullptr || !m_actions.showCategory) {
        return;
    }
    m_actions.showCategory(current->text(0).toStdString());
}

// A category is picked by a left click on it. The tree's own reaction to other buttons and to
// dragging with the button held would change the selection too, so those never reach it.
bool MainWindow::filterTreeInput(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
        if (event->type() == QEvent::MouseButtonPress) {
            // The selection change happens while the tree handles this press; once the press has
            // been handled, later changes are not clicks any more.
            m_mouseOnTree = true;
            QTimer::singleShot(0, this, [this] { m_mouseOnTree = false; });
        }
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
    const bool tabControl = watched == m_tabs || watched == m_tabs->tabBar();
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (tabControl || watched == m_banner || watched == m_cataloguePage || watched == m_downloadPage)) {
        BeginWindowMove();
        // A press on the tab control only moves the window: the program alone switches its pages,
        // so the catalogue page (and the menu) stay out of reach while a download runs.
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
