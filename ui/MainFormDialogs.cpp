#include "ui/MainFormDialogs.h"

#include "base/Ascii.h"
#include "ui/AddFolderForm.h"
#include "ui/QtText.h"
#include "ui/UpdateFlow.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace zelvic::ui {

namespace {

QString BoxTitle(QWidget* parent) {
    return parent && parent->window() ? parent->window()->windowTitle() : QString();
}

} // namespace

bool TQtMainFormDialogs::Confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, BoxTitle(parent), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TQtMainFormDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, BoxTitle(parent), text, QMessageBox::Ok);
}

void TQtMainFormDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, BoxTitle(parent), text, QMessageBox::Ok);
}

QStringList TQtMainFormDialogs::OpenFiles(QWidget* parent, const QString& caption,
                                          const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

std::optional<std::vector<TAddSource>> TQtMainFormDialogs::AddFolders(QWidget* parent) {
    return TAddFolderForm::AddFolder(parent);
}

QString TQtMainFormDialogs::ChooseFolder(QWidget* parent, const QString& caption,
                                         const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

void TQtMainFormDialogs::OpenUrl(const std::string& url) {
    QDesktopServices::openUrl(QUrl(ToQ(url)));
}

QString SummaryTitle(const TRunSummary& summary) {
    const std::size_t count = summary.FileList ? summary.FileList->Count() : 0;
    if (count == 0) return MiscText(38);
    bool problem = false;
    if (summary.AnalyseResults && !summary.AnalyseResults->empty()) {
        for (int r : *summary.AnalyseResults)
            problem = problem || r != 0;
    } else if (summary.Errors) {
        // A file failed when an error item names its source with a reason.
        for (const auto& e : summary.FileList->Items())
            for (const auto& err : *summary.Errors)
                if (!err.Error.empty() && text::SameText(err.Filename, e.OldFilename))
                    problem = true;
    }
    if (problem) return MiscText(37);
    return MiscText(count == 1 ? 40 : 34, {static_cast<int>(count)});
}

void TQtMainFormDialogs::ShowSummary(QWidget* parent, const TRunSummary& summary) {
    // Until the summary window is part of the program: its title, and what was left
    // out with the reason.
    QString text = SummaryTitle(summary);
    if (summary.Skipped && !summary.Skipped->empty()) {
        text += QStringLiteral("\n");
        for (const auto& s : *summary.Skipped)
            text += QStringLiteral("\n") + MiscText(42) + QLatin1Char(' ') + ToQ(s.Filename) +
                    QStringLiteral(": ") + ToQ(s.Reason);
    }
    Information(parent, text);
}

bool TQtMainFormDialogs::ShowOptions(QWidget* parent) {
    return ShowOptionsDialog(parent, TUpdateServices(*this));
}

void TQtMainFormDialogs::WindowShown(QWidget* window) {
    // Once the window is up and painted, not in the middle of showing it.
    QTimer::singleShot(0, window,
                       [this, window] { ScheduledUpdateCheck(window, TUpdateServices(*this)); });
}

} // namespace zelvic::ui
