#include "ui/GuiMain.h"

#include "app/ACGlobal.h"
#include "app/Version.h"
#include "ui/ExceptionReporter.h"
#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>

namespace zelvic::ui {

void UseIconThemeFallback() {
    // Platforms without a desktop theme (the offscreen one, bare window managers) look
    // for icons only in the program's resources: the freedesktop folders are added.
    // The program's own share/icons comes first, so that its icon is found in any prefix.
    QStringList paths = QIcon::themeSearchPaths();
    const QString own =
        QString::fromStdString((ACGlobal().Paths().ShareFolder.parent_path() / "icons").string());
    if (!paths.contains(own) && QDir(own).exists()) paths.prepend(own);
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

void UseQtTranslations() {
    // Qt's own dialogs and buttons speak the active language too. The language file
    // names its language in its own words ("Deutsch") or in English; the locale of that
    // name finds Qt's catalogue, and numbers and dates follow it.
    const QString wanted =
        QString::fromStdString(ACGlobal().TM().LanguageManager().Language()).trimmed();
    if (wanted.isEmpty()) return;
    for (int n = QLocale::C + 1; n <= QLocale::LastLanguage; ++n) {
        const auto language = static_cast<QLocale::Language>(n);
        const QLocale locale(language);
        if (locale.language() != language) continue;
        if (locale.nativeLanguageName().compare(wanted, Qt::CaseInsensitive) != 0 &&
            QLocale::languageToString(language).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QLocale::setDefault(locale);
        auto* catalogue = new QTranslator(QCoreApplication::instance());
        if (catalogue->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(catalogue);
        else
            delete catalogue;
        return;
    }
}

int RunGui(int argc, char** argv) {
    TZelvicApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QApplication::setApplicationVersion(QString::fromStdString(VersionUrlText()));
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    UseIconThemeFallback();
    UseQtTranslations();
    TQtMainFormDialogs dialogs;
    TQRTMainForm window(dialogs);
    window.show();
    return QApplication::exec();
}

} // namespace zelvic::ui
