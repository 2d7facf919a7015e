#pragma once

// Texts at the edge between the core (UTF-8 std::string, file names as the system
// gives them) and Qt.

#include "app/TextFormat.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <string>

namespace zelvic::ui {

// A core text for the screen; bytes that are not UTF-8 become U+FFFD.
inline QString ToQ(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQ(const QString& s) {
    return s.toStdString();
}
// A text for one line of the screen: control characters (a line break in a file name)
// become U+FFFD.
QString OneLine(QString text);
// A file name Qt handed over, as the system spells it.
std::string PathFromQ(const QString& path);

// Numbered texts of the translation engine.
QString MiscText(int index);
// A numbered text with its arguments filled in (the language file's format).
QString MiscText(int index, std::initializer_list<TFormatArg> args);
QString FormatName(int index);
// The numbered texts of the properties window.
QString PropText(int index);
QString PropText(int index, std::initializer_list<TFormatArg> args);

} // namespace zelvic::ui
