#pragma once

#include <QByteArray>
#include <QIcon>
#include <string>

namespace ovelin::app {

// The picture of a check-list row: a cached Windows icon file (a reserved zero word, then the
// type word 1, little endian) decoded and scaled to fit 32 × 32; no icon for anything else.
QIcon CheckListIcon(const QByteArray& bytes);
// The same from the cache file; no icon when it cannot be read.
QIcon CheckListIconFromFile(const std::string& file);

}  // namespace ovelin::app
