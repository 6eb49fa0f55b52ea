/*
 * Builds a fixed-size modal About dialog with a picture decoded from embedded asset bytes, the
 * product name and version, a short description, a read-only facts text and a close button that
 * accepts the dialog. The static factsText turns an AboutFacts into that text and is called once
 * by the constructor. Every widget is placed at absolute coordinates inside the fixed size.
 */
#include "app/about_window.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>

#include "assets/embedded_assets.h"

namespace ovelin::app {
namespace {

constexpr const char* kLicence = "GNU GPL 3.0 或更高版本";
constexpr const char* kHomePage = "https://store.ovelin.net/";

}  // namespace

QString AboutWindow::factsText(const AboutFacts& facts) {
    // An empty source reads as "尚未读取" and an absent aria2 version as "未找到", so each of the five
    // lines always has a value.
    const QString source = facts.catalogueSource.empty() ? QStringLiteral("尚未读取")
                                                         : QString::fromStdString(facts.catalogueSource);
    const QString aria2 =
        facts.aria2Version ? QString::fromStdString(*facts.aria2Version) : QStringLiteral("未找到");
    // The five placeholders are filled in order: licence, home page, catalogue source, aria2, and
    // the Qt version the program was compiled against.
    return QStringLiteral("许可证：%1\n主页：%2\n目录来源：%3\naria2：%4\nQt：%5")
        .arg(QString::fromUtf8(kLicence), QString::fromUtf8(kHomePage), source, aria2,
             QStringLiteral(QT_VERSION_STR));
}

AboutWindow::AboutWindow(const AboutFacts& facts, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("关于"));
    setWindowTitle(QStringLiteral("关于"));
    setModal(true);
    // The upper part keeps the classic 329 × 193 layout; the facts and the close button below it.
    setFixedSize(329, 316);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("关于图片"));
    picture->setGeometry(24, 24, 48, 48);
    const std::string_view bytes = assets::assetBytes("about.png");
    QPixmap pixmap;
    // loadFromData detects the image format from the bytes; if they do not decode, the pixmap
    // stays null and the label shows nothing.
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    picture->setPixmap(pixmap);

    // The product's own name, whatever title a deployment gives the main window.
    auto* name = new QLabel(QStringLiteral("Ovelin软件商店"), this);
    name->setObjectName(QStringLiteral("关于标题"));
    name->setGeometry(88, 24, 220, 28);
    QFont font = name->font();
    font.setPixelSize(18);
    font.setBold(true);
    name->setFont(font);

    // The version comes from the OVELIN_VERSION macro, fixed at build time.
    auto* version = new QLabel(QStringLiteral("版本 %1").arg(QStringLiteral(OVELIN_VERSION)), this);
    version->setObjectName(QStringLiteral("关于版本"));
    version->setGeometry(88, 52, 220, 20);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* text =
        new QLabel(QStringLiteral("浏览云端软件与系统镜像目录，\n用 aria2 多线程下载所选内容。"), this);
    text->setObjectName(QStringLiteral("关于说明"));
    text->setGeometry(24, 96, 281, 56);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Read-only but selectable by mouse and keyboard, so that Ctrl+A, Ctrl+C copies it all.
    auto* details = new QPlainTextEdit(factsText(facts), this);
    details->setObjectName(QStringLiteral("关于详细信息"));
    details->setAccessibleName(QStringLiteral("程序信息"));
    details->setReadOnly(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // long addresses too
    details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    details->setGeometry(24, 144, 281, 120);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("关于关闭"));
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setGeometry(225, 276, 80, 28);
    // As the default button, Enter in the dialog presses it.
    close->setDefault(true);
    // Accepting closes the dialog with the Accepted result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Tab moves from the facts text to the close button.
    setTabOrder(details, close);
    close->setFocus();
}

}  // namespace ovelin::app
