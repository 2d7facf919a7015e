#include "ui/GuiMain.h"

#include "app/Version.h"

#include <QApplication>
#include <QMainWindow>

namespace zelvic::ui {

int RunGui(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(kProductName));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}

} // namespace zelvic::ui
