/*
 * Scripts the main window's dialogs and sets up the application context the tests run in.
 * Questions take their answers from the front of a queue and fall back to a default when it is
 * empty, while summaries are copied into plain values that outlast the run. The fixture points
 * settings, temporary files and music at its own folder, and takes language files and encoders
 * from the build.
 */
#include "ui/UiTestSupport.h"

#include "app/SecretStore.h"
#include "engine/EncodeParams.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace zelvic::test {

namespace fs = std::filesystem;

bool TFakeDialogs::Confirm(QWidget*, const QString& text) {
    Questions.push_back(text);
    // The hook runs before the queue is read, so it can still add the answer to this very
    // question.
    if (OnConfirm) OnConfirm();
    if (ConfirmAnswers.empty()) return true;
    const bool answer = ConfirmAnswers.front();
    ConfirmAnswers.pop_front();
    return answer;
}

ui::TCancelChoice TFakeDialogs::AskCancel(QWidget*) {
    ++CancelQuestions;
    if (CancelAnswers.empty()) return ui::ccKeepConverted;
    const ui::TCancelChoice answer = CancelAnswers.front();
    CancelAnswers.pop_front();
    return answer;
}

void TFakeDialogs::ShowSummary(QWidget*, const ui::TRunSummary& summary) {
    ++Summaries;
    LastSummaryTitle = ui::SummaryTitle(summary);
    SummaryOutputs.clear();
    if (summary.FileList)
        for (const auto& e : summary.FileList->Items())
            SummaryOutputs.push_back(e.Filename);
    SummaryRows = ui::SummaryRows(summary);
    SummarySkipped = summary.Skipped ? *summary.Skipped : std::vector<TPreConvertItem>();
}

UiTest::UiTest() {
    TACPaths paths;
    paths.ConfigHome = dir / "config";
    paths.ShareFolder = ZELVIC_SHARE_DIR;
    paths.ExecutableFolder = ZELVIC_BIN_DIR;
    paths.TempFolder = dir / "tmp";
    paths.MusicFolder = dir / "music";
    fs::create_directories(paths.TempFolder);
    fs::create_directories(paths.MusicFolder);
    log->SetCapture(true);
    context = std::make_unique<TACGlobalScope>(
        std::make_unique<TACGlobal>(paths, log, std::make_unique<TSessionSecretStore>()));
}

UiTest::~UiTest() {
    // Windows of a test are gone; their deferred deletions happen before the context.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    context.reset();
}

std::unique_ptr<ui::TQRTMainForm> UiTest::NewWindow() {
    return std::make_unique<ui::TQRTMainForm>(dialogs);
}

// A failed ASSERT leaves only this method, and the calling test goes on.
void UiTest::AddAndWait(ui::TQRTMainForm& w, std::vector<TAddSource> sources) {
    QSignalSpy done(&w, &ui::TQRTMainForm::AddingFinished);
    w.AddSources(std::move(sources));
    ASSERT_TRUE(done.count() > 0 || done.wait(60000));
}

} // namespace zelvic::test
