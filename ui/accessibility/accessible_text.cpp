/*
 * Turns entry text into what a screen reader should hear. readable maps line breaks and tabs to
 * blanks and drops other control characters. The public functions build names on top of it, with a
 * fallback, and join detail lines into one string.
 */
#include "ui/accessibility/accessible_text.h"

#include <QStringList>

namespace ovelin::ui {

namespace {

QString readable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            // Blanks are not doubled and never lead. For example, "a\r\n\tb" becomes "a b", and
            // "\nx" becomes "x".
            if (!out.isEmpty() && !out.endsWith(u' ')) out.append(u' ');
        } else if (c.category() != QChar::Other_Control) {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

QString AccessibleEntryName(const QString& text, const QString& fallback) {
    const QString name = readable(text);
    // The fallback is used only when nothing but blanks is left. Otherwise the name is returned
    // untrimmed.
    return name.trimmed().isEmpty() ? fallback : name;
}

QString AccessibleEntryName(std::string_view utf8, const QString& fallback) {
    return AccessibleEntryName(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), fallback);
}

QString AccessibleDetail(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // "\r\n" is turned into "\n" first so that the split below cuts each line once.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString part = readable(line).trimmed();
        // Lines that are empty after trimming are dropped. For example, "A\r\n\r\n B" becomes
        // "A，B".
        if (!part.isEmpty()) lines.append(part);
    }
    return lines.join(QStringLiteral("，"));
}

}  // namespace ovelin::ui
