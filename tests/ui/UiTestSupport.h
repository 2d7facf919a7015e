#pragma once

// The main window under test: an application context of its own, dialogs that answer
// as the test says and remember what they were asked, and real audio files.

#include "app/ACGlobal.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"
#include "ui/TranscodeSummaryForm.h"

#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zelvic::test {

// Answers the window's questions from a script and records what it showed.
class TFakeDialogs : public ui::IMainFormDialogs {
  public:
    std::deque<bool> ConfirmAnswers;             // empty: Yes
    std::deque<ui::TCancelChoice> CancelAnswers; // empty: keep the converted files
    int CancelQuestions = 0;
    std::vector<QString> Questions, Errors, Infos;
    QStringList FilesToOpen;
    std::optional<std::vector<TAddSource>> FoldersToAdd;
    QString FolderToChoose;
    std::vector<std::string> Urls;
    int Summaries = 0;
    QString LastSummaryTitle;
    std::vector<std::string> SummaryOutputs;
    std::vector<TPreConvertItem> SummarySkipped;
    std::vector<ui::TSummaryRow> SummaryRows;
    bool Available = false; // the windows of other parts
    // Called before a question is answered.
    std::function<void()> OnConfirm;
    // The options dialog's outcome; the restart question's answer; whether starting
    // the program again works, and how often it was started.
    ui::TOptionsRestart OptionsOutcome = ui::orNone;
    bool RestartNow = true, StartWorks = true;
    int Starts = 0;

    bool Confirm(QWidget*, const QString& text) override;
    ui::TCancelChoice AskCancel(QWidget*) override;
    void Error(QWidget*, const QString& text) override { Errors.push_back(text); }
    void Information(QWidget*, const QString& text) override { Infos.push_back(text); }
    QStringList OpenFiles(QWidget*, const QString&, const QString& filter) override {
        LastFilter = filter;
        return FilesToOpen;
    }
    std::optional<std::vector<TAddSource>> AddFolders(QWidget*) override { return FoldersToAdd; }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override {
        return FolderToChoose;
    }
    void OpenUrl(const std::string& url) override { Urls.push_back(url); }
    void ShowSummary(QWidget*, const ui::TRunSummary& summary) override;
    bool CanAnalyse() const override { return Available; }
    bool CanShowProperties() const override { return Available; }
    bool CanShowOptions() const override { return Available; }
    bool CanShowEncoderOptions() const override { return Available; }
    ui::TOptionsRestart ShowOptions(QWidget*) override { return OptionsOutcome; }
    bool AskRestart(QWidget*) override { return RestartNow; }
    bool StartProgramAgain() override {
        ++Starts;
        return StartWorks;
    }

    QString LastFilter;
};

// A context in a temporary folder: settings, logs, work folders and music there; the
// built program's language files and encoders.
class UiTest : public ::testing::Test {
  protected:
    UiTest();
    ~UiTest() override;

    // A new main window over the fake dialogs.
    std::unique_ptr<ui::TQRTMainForm> NewWindow();
    // Adds sources and waits until the rows are in.
    void AddAndWait(ui::TQRTMainForm& w, std::vector<TAddSource> sources);

    TempDir dir;
    std::shared_ptr<TLogger> log = std::make_shared<TLogger>();
    std::unique_ptr<TACGlobalScope> context;
    TFakeDialogs dialogs;
};

} // namespace zelvic::test
