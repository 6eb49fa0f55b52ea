#include "app/about_window.h"

#include <QLabel>
#include <QPixmap>

#include "assets/embedded_assets.h"

namespace ovelin::app {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("关于"));
    setWindowTitle(QStringLiteral("关于"));
    setModal(true);
    setFixedSize(329, 193);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("关于图片"));
    picture->setGeometry(24, 24, 48, 48);
    const std::string_view bytes = assets::assetBytes("about.png");
    QPixmap pixmap;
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

    auto* version = new QLabel(QStringLiteral("版本 %1").arg(QStringLiteral(OVELIN_VERSION)), this);
    version->setObjectName(QStringLiteral("关于版本"));
    version->setGeometry(88, 52, 220, 20);

    auto* text =
        new QLabel(QStringLiteral("浏览云端软件与系统镜像目录，\n用 aria2 多线程下载所选内容。"), this);
    text->setObjectName(QStringLiteral("关于说明"));
    text->setGeometry(24, 96, 281, 72);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace ovelin::app
