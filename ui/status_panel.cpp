/*
 * Lays out a white panel with a picture, a centred text and a retry button at fixed pixel
 * positions, and switches its content by state: Loading plays an embedded GIF, NoMatch shows no
 * picture, the other visible states show an embedded still. Every state but Hidden shows and
 * raises the panel and announces its text to screen readers. setPlacement moves all three
 * children, and setFailed builds on setState by adding a cause line.
 */
#include "ui/status_panel.h"

#include <QAccessible>
#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>

#include "assets/embedded_assets.h"
#include "ui/picture_button.h"

namespace ovelin::ui {

namespace {

constexpr int kPanelTop = 56;
constexpr int kPanelHeight = 483;
constexpr int kPictureTop = 96;
constexpr int kPictureHeight = 168;
constexpr int kTextTop = 263;
constexpr int kTextHeight = 32;
constexpr int kRetryTop = 312;
constexpr int kRetryWidth = 137;
constexpr int kRetryHeight = 32;

// An empty byte view gives an empty array.
QByteArray assetArray(const char* name) {
    const std::string_view bytes = assets::assetBytes(name);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

StatusPanel::StatusPanel(QWidget* parent)
    : QWidget(parent),
      m_picture(new QLabel(this)),
      m_text(new QLabel(this)),
      m_retry(new PictureButton(this)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_picture->setAlignment(Qt::AlignCenter);
    m_text->setAlignment(Qt::AlignCenter);
    QFont font = m_text->font();
    font.setPixelSize(16);
    m_text->setFont(font);
    m_retry->setBuiltInPictures("retry_button");
    m_retry->hide();  // only a failed load offers a new try
    connect(m_retry, &QAbstractButton::clicked, this, &StatusPanel::retryClicked);

    // The bytes stay in a member because the QBuffer reads from that array while the movie plays;
    // CacheAll keeps the decoded frames so each loop does not decode again.
    m_loadingBytes = assetArray("loading.gif");
    m_loadingBuffer = new QBuffer(&m_loadingBytes, this);
    m_loadingMovie = new QMovie(m_loadingBuffer, QByteArray("gif"), this);
    m_loadingMovie->setCacheMode(QMovie::CacheAll);

    setPlacement(Placement::Full);
    setState(State::Loading);
}

StatusPanel::~StatusPanel() = default;

void StatusPanel::setPlacement(Placement placement) {
    m_placement = placement;
    const bool full = placement == Placement::Full;
    // Full spans 808 pixels from x=1 and Right 608 pixels from x=201, so both end at x=809; the
    // 137-pixel retry button at 336 or 236 sits centred in either width.
    const int left = full ? 1 : 201;
    const int width = full ? 808 : 608;
    setGeometry(left, kPanelTop, width, kPanelHeight);
    m_picture->setGeometry(0, kPictureTop, width, kPictureHeight);
    m_text->setGeometry(0, kTextTop, width, kTextHeight);
    m_retry->setGeometry(full ? 336 : 236, kRetryTop, kRetryWidth, kRetryHeight);
}

QString StatusPanel::textOf(State state) {
    switch (state) {
        case State::Loading:
            return QStringLiteral("正在获取云端列表,请稍候....");
        case State::Maintenance:
            return QStringLiteral("服务器正在维护中");
        case State::Withdrawn:
            return QStringLiteral("当前内容已下架,内容正在来的路上");
        case State::Failed:
            return QStringLiteral("获取系统列表失败,请检查网络或关闭安全软件、防火墙");
        case State::Empty:
            return QStringLiteral("当前列表没有内容");
        case State::NoMatch:
            return QStringLiteral("没有找到匹配的软件");
        case State::Hidden:
            break;
    }
    return {};
}

void StatusPanel::setState(State state) {
    m_state = state;
    if (state == State::Hidden) {
        m_loadingMovie->stop();
        m_retry->hide();
        hide();
        return;
    }
    switch (state) {
        case State::Loading:
            showLoading();
            break;
        case State::Withdrawn:
            showStill("withdrawn.png");
            break;
        case State::NoMatch:
            m_loadingMovie->stop();
            // Clearing both the movie and the pixmap leaves the picture box empty while the text
            // still shows.
            m_picture->setMovie(nullptr);
            m_picture->clear();
            break;
        // Maintenance, Failed and Empty share the failure picture.
        default:
            showStill("failure.png");
            break;
    }
    m_text->setText(textOf(state));
    // Resets the label to one line high, undoing the taller label an earlier setFailed left
    // behind.
    m_text->setGeometry(0, kTextTop, m_text->width(), kTextHeight);
    // A retry left from an earlier failure would reload the catalogue in the middle of a later
    // state; only the failed state offers it.
    m_retry->setVisible(state == State::Failed);
    show();
    raise();
    // Announced like an alert: a screen reader says the new text even though the focus is
    // elsewhere.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void StatusPanel::setFailed(const QString& cause) {
    setState(State::Failed);
    if (cause.isEmpty()) return;
    // An empty cause keeps the one-line failed text. Example for the height below: 312 - 263 gives
    // a 49-pixel label, room for two 16-pixel lines above the retry button.
    m_text->setText(textOf(State::Failed) + QLatin1Char('\n') + cause);
    // Two lines: the label grows down to the retry button.
    m_text->setGeometry(0, kTextTop, m_text->width(), kRetryTop - kTextTop);
}

void StatusPanel::showStill(const char* assetName) {
    // The movie stops and is detached first, so it does not keep running behind the still picture.
    m_loadingMovie->stop();
    m_picture->setMovie(nullptr);
    QPixmap pixmap;
    const QByteArray bytes = assetArray(assetName);
    pixmap.loadFromData(bytes);
    m_picture->setPixmap(pixmap);
}

void StatusPanel::showLoading() {
    m_picture->setPixmap(QPixmap());
    m_picture->setMovie(m_loadingMovie);
    // Starting only when not running keeps a repeated Loading state from jumping the animation
    // back to its first frame.
    if (m_loadingMovie->state() != QMovie::Running) {
        m_loadingMovie->start();
    }
}

void StatusPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit leftPressed();
    }
    QWidget::mousePressEvent(event);
}

}  // namespace ovelin::ui
