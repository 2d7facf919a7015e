#include "ui/GuiMain.h"

#include "app/ACGlobal.h"
#include "app/Version.h"
#include "ui/ExceptionReporter.h"
#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"

#include <QIcon>

namespace zelvic::ui {

void UseIconThemeFallback() {
    // Desktops name their icon theme; where none is named, the freedesktop default.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

int RunGui(int argc, char** argv) {
    TZelvicApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QApplication::setApplicationVersion(QString::fromStdString(VersionUrlText()));
    QApplication::setDesktopFileName(QStringLiteral("zelvic"));
    UseIconThemeFallback();
    TQtMainFormDialogs dialogs;
    TQRTMainForm window(dialogs);
    window.show();
    return QApplication::exec();
}

} // namespace zelvic::ui
