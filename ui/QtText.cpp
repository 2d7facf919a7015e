/*
 * Core texts are fetched by number, filled with arguments where given and turned into QString,
 * while file names go the other way in the system's encoding.
 */
#include "ui/QtText.h"

#include "app/ACGlobal.h"

#include <QFile>

namespace zelvic::ui {

QString OneLine(QString text) {
    // text is a copy, so the caller's string stays as it was; a tab (0x09) is replaced too.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar(0xFFFD);
    return text;
}

std::string PathFromQ(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString MiscText(int index) {
    return ToQ(ACGlobal().TM().MiscString(index));
}

QString MiscText(int index, std::initializer_list<TFormatArg> args) {
    return ToQ(FormatText(ACGlobal().TM().MiscString(index), args));
}

QString FormatName(int index) {
    return ToQ(ACGlobal().TM().FormatString(index));
}

QString PropText(int index) {
    return ToQ(ACGlobal().TM().PropString(index));
}

QString PropText(int index, std::initializer_list<TFormatArg> args) {
    return ToQ(FormatText(ACGlobal().TM().PropString(index), args));
}

} // namespace zelvic::ui
