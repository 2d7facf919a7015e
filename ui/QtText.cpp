#include "ui/QtText.h"

#include "app/ACGlobal.h"

#include <QFile>

namespace zelvic::ui {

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

} // namespace zelvic::ui
