#pragma once

#include <QString>
#include <cstdint>

namespace ovelin::app {

// "812 B", "4.5 KB", "1.2 MB", "3.9 GB": a size as a user reads it (units of 1024).
inline QString HumanSize(std::uint64_t bytes) {
    constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QString::fromLatin1(kUnits[unit]));
}

}  // namespace ovelin::app
