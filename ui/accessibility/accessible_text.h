#pragma once

#include <QString>
#include <string_view>

namespace ovelin::ui {

// The text an assistive tool reads for an entry name: the whole name as the control shows it
// (never elided), line breaks and tabs read as blanks, other control characters (which show
// nothing) left out. A name that leaves nothing to read gets `fallback`.
QString AccessibleEntryName(std::string_view utf8, const QString& fallback);
QString AccessibleEntryName(const QString& text, const QString& fallback);
// Detail lines ("\r\n" between them) as one sentence, lines joined by "，".
QString AccessibleDetail(std::string_view utf8);

}  // namespace ovelin::ui
