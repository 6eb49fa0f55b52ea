// The check list's icon decoding on any bytes: a picture is made only from a Windows icon, and
// never larger than the 32 × 32 of a row.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/check_list_icon.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QIcon icon = ovelin::app::CheckListIcon(bytes);
    if (icon.isNull()) return 0;
    if (size < 6 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0) std::abort();
    for (const QSize& s : icon.availableSizes()) {
        if (s.width() > 32 || s.height() > 32) std::abort();
    }
    return 0;
}
