#include "ui/GuiMain.h"

#include "app/ACGlobal.h"
#include "app/Version.h"
#include "ui/ExceptionReporter.h"
#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"
#include "ui/QtText.h"
#include "ui/WindowService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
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

namespace {

// Names from the command line or another start, as if dropped on the list.
std::vector<TAddSource> DroppedNames(const QStringList& names) {
    std::vector<TAddSource> sources;
    for (const QString& n : names)
        sources.push_back({PathFromQ(n), TAddSource::akDropped});
    return sources;
}

} // namespace

int RunGui(int argc, char** argv) {
    TZelvicApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QApplication::setApplicationVersion(QString::fromStdString(VersionUrlText()));
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // `zelvic FILES...` (Qt has taken its own options out): a window that already runs
    // in this session takes them, else this one starts with them in the list.
    QStringList names;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        names << QFileInfo(args[i]).absoluteFilePath();
    if (!names.isEmpty() && TWindowService::HandOver(names)) return 0;
    UseIconThemeFallback();
    UseQtTranslations();
    TQtMainFormDialogs dialogs;
    TQRTMainForm window(dialogs);
    TWindowService service([&window](const QStringList& more) {
        ACGlobal().Log("Names from another start: " + std::to_string(more.size()), TLogLevel::Info);
        window.AddSources(DroppedNames(more));
        window.raise();
        window.activateWindow();
    });
    if (!service.Register())
        ACGlobal().Log("No session bus name: later starts open their own window", TLogLevel::Info);
    window.show();
    // A broken settings file is said once, over the window.
    if (const std::string problem = ACGlobal().Reg().LoadProblem(); !problem.empty())
        QTimer::singleShot(0, &window, [&dialogs, &window, problem] {
            dialogs.Error(&window, QString::fromStdString(problem));
        });
    window.AddSources(DroppedNames(names));
    return QApplication::exec();
}

} // namespace zelvic::ui
