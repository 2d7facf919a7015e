#include "ui/GuiMain.h"

#include "app/Version.h"

#include <QApplication>
#include <QMainWindow>

namespace zelvic::ui {

namespace {

int RunGui(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(kProductName));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}

} // namespace

} // namespace zelvic::ui

extern "C" __attribute__((visibility("default"))) int zelvic_ui_run(int argc, char** argv) {
    // Checked against the shared declaration.
    [[maybe_unused]] constexpr zelvic::ui::TRunGui self = &zelvic_ui_run;
    return zelvic::ui::RunGui(argc, argv);
}
