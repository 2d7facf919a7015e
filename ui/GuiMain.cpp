#include "ui/GuiMain.h"

#include "app/ACGlobal.h"
#include "app/Version.h"
#include "ui/ExceptionReporter.h"
#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

namespace zelvic::ui {

void UseIconThemeFallback() {
    // Platforms without a desktop theme (the offscreen one, bare window managers) look
    // for icons only in the program's resources: the freedesktop folders are added.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"))
                               .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    dataDirs.prepend(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    for (const QString& d : dataDirs) {
        const QString icons = d + QStringLiteral("/icons");
        if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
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
    // A broken settings file is said once, over the window.
    if (const std::string problem = ACGlobal().Reg().LoadProblem(); !problem.empty())
        QTimer::singleShot(0, &window, [&dialogs, &window, problem] {
            dialogs.Error(&window, QString::fromStdString(problem));
        });
    return QApplication::exec();
}

} // namespace zelvic::ui
