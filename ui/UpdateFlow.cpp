/*
 * Runs the update from the question to the opened package. CheckForUpdates asks the user, stores
 * the answer and the next check day, and then requests the update information; DoDownloadUpdate
 * fetches the file and hands it to the desktop. Both do their network work through
 * RunWhileWaiting, which keeps a modal form alive while a thread works and passes a shared cancel
 * flag. ScheduledUpdateCheck and ShowOptionsDialog are the two ways in, and both download only
 * after a confirmed reply.
 */
#include "ui/UpdateFlow.h"

#include "app/ACGlobal.h"
#include "app/SettingKeys.h"
#include "ui/MainFormDialogs.h"
#include "ui/OptionsForm.h"
#include "ui/QtText.h"
#include "ui/SmallProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace zelvic::ui {

namespace {

// Texts of the update check.
constexpr int kWaitingText = 220;     // looking for a newer version
constexpr int kOpenedText = 221;      // downloaded, checked and opened: %s the file
constexpr int kDownloadFailed = 222;  // %s the reason
constexpr int kReasonText = 223;      // %s the reason
constexpr int kClosesText = 224;      // the program closes for the installation
constexpr int kInFolderText = 225;    // downloaded and checked, shown in: %s the folder
constexpr int kDownloadingText = 226; // downloading, please wait
constexpr int kCheckCaption = 227;    // Check for Updates
// The download bar counts in thousandths from 1, so that it starts at 0%.
constexpr int kSteps = 1000;

// Runs work on a worker while form waits modally; Cancel sets cancel. The form closes
// when the work is done, never before, so the worker never outlives what it uses.
template <class T, class W>
T RunWhileWaiting(TSmallProgressForm& form, std::atomic<bool>& cancel, W work) {
    std::optional<T> result;
    QObject::connect(form.CancelButton, &QPushButton::clicked, &form, [&] {
        // Only asks the work to stop: the form stays open until the work returns, and the disabled
        // button shows that the request was taken.
        cancel = true;
        form.CancelButton->setEnabled(false);
    });
    std::thread worker([&] {
        // Declared outside the try block so that the handler can put the error into the same
        // object that is sent back.
        T r;
        try {
            r = work();
        } catch (const std::exception& e) {
            // The thread's end: the failure becomes the outcome the user sees.
            r.Error = e.what();
            ACGlobal().Log("Update worker failed: " + r.Error, TLogLevel::Error);
        }
        // Queued, so that result and form are touched only on the form's thread. If the work ends
        // before exec has started, the call waits for the event loop instead of closing a form
        // that is not yet running.
        QMetaObject::invokeMethod(
            &form,
            [&form, &result, r = std::move(r)]() mutable {
                result = std::move(r);
                form.done(QDialog::Accepted);
            },
            Qt::QueuedConnection);
    });
    form.exec();
    // The worker posts its result as its last step, so this wait is short. It must come before the
    // return because the thread refers to locals of this function.
    worker.join();
    return std::move(*result);
}

void WaitWithCancel(TSmallProgressForm& form) {
    form.ShowMarquee();
    form.CancelButton->show();
}

} // namespace

TUpdateServices::TUpdateServices(IMainFormDialogs& dialogs) : Dialogs(dialogs) {
    Now = NowAsDayNumber;
    if (const char* ca = std::getenv("ZELVIC_UPDATE_CA_FILE")) CAFile = ca;
}

// Reads the registry anew on each call, so a changed proxy applies to the next request without a
// restart.
THttpSettings TUpdateServices::Http() const {
    const TACRegistryUnit& reg = ACGlobal().Reg();
    THttpSettings h;
    h.ProxyAddress = reg.GetString(setting::kProxyAddress);
    h.ProxyUser = reg.GetString(setting::kProxyUser);
    h.ProxyPassword = reg.GetString(TACRegistryUnit::kProxyPasswordKey);
    h.ProxyPort = reg.GetInteger(setting::kProxyPort, -1);
    h.CAFile = CAFile;
    h.TimeoutMs = TimeoutMs;
    return h;
}

std::optional<TUpdateReply> CheckForUpdates(QWidget* parent, const TUpdateServices& s) {
    TACRegistryUnit& reg = ACGlobal().Reg();
    const std::optional<TUpdateCheckChoice> choice = s.AskChoice(parent);
    // The next scheduled check comes after the interval, whatever was chosen.
    if (!choice) {
        // Cancel moves only the next check day; the automatic check setting and the interval stay
        // as they were. Without a stored interval, 30 is used.
        reg.SetInteger(
            setting::kNextUpdateCheck,
            NextUpdateCheckDay(s.Now(), reg.GetInteger(setting::kUpdateCheckInterval, 30)));
        return std::nullopt;
    }
    // Choosing to proceed or to be asked later also turns automatic checks on again if they were
    // off.
    reg.SetBoolean(setting::kAutoCheckForUpdates, choice->Kind != TUpdateCheckChoice::ucDisable);
    reg.SetInteger(setting::kUpdateCheckInterval, choice->IntervalDays);
    reg.SetInteger(setting::kNextUpdateCheck, NextUpdateCheckDay(s.Now(), choice->IntervalDays));
    if (choice->Kind != TUpdateCheckChoice::ucProceed) return std::nullopt;

    const std::string url = ACGlobal().GetUpdatesURL();
    // Taken after the question, so that proxy settings changed while it was open already count.
    const THttpSettings http = s.Http();
    std::atomic<bool> cancel{false};
    TUpdateReply reply;
    {
        TSmallProgressForm form(parent);
        form.SetParams(0, -1, MiscText(kCheckCaption), MiscText(kWaitingText));
        WaitWithCancel(form);
        reply = RunWhileWaiting<TUpdateReply>(
            form, cancel, [&] { return RequestUpdateInfo(url, http, &cancel); });
    }
    // Only an available update goes on. A cancel is just logged, since the user asked for it,
    // while a failure and the lack of an update are each shown.
    switch (reply.Status) {
    case TUpdateReply::usCancelled:
        ACGlobal().AddToLog("Update check cancelled");
        return std::nullopt;
    case TUpdateReply::usFailed:
        ACGlobal().Log("Update check failed: " + reply.Error, TLogLevel::Warning);
        s.Dialogs.Error(parent, MiscText(46) + QStringLiteral("\n\n") +
                                    MiscText(kReasonText, {reply.Error.c_str()}));
        return std::nullopt;
    case TUpdateReply::usNoUpdate:
        s.Dialogs.Information(parent, ToQ(reply.Message));
        return std::nullopt;
    case TUpdateReply::usUpdate:
        break;
    }
    const QString question = ToQ(reply.Message) + QStringLiteral("\n\n") + MiscText(47) +
                             QStringLiteral("\n\n") + MiscText(kClosesText);
    // Declining needs no further bookkeeping, because the next check day was stored above.
    if (!s.Dialogs.Confirm(parent, question)) return std::nullopt;
    return reply;
}

// Returns true once the file is downloaded and handed over, whether the desktop opened it or its
// folder was shown; a cancel or a failure gives false.
bool DoDownloadUpdate(QWidget* parent, const TUpdateReply& update, const TUpdateServices& s) {
    const THttpSettings http = s.Http();
    const std::string temp = ACGlobal().GetTempPath();
    std::atomic<bool> cancel{false};
    TUpdateDownload result;
    {
        TSmallProgressForm form(parent);
        const QString text = MiscText(kDownloadingText);
        form.SetParams(1, kSteps + 1, MiscText(kCheckCaption), text);
        // Starts at 0 because the form already stands at the first position, so a first report of
        // step 0 posts nothing.
        int shown = 0; // worker side: the last step posted; -1 once the size is unknown
        const TDownloadProgress progress = [&](std::uint64_t current, std::uint64_t total) {
            // 512 of 2048 bytes give step 250, shown as position 251 of 1001. A total of 0 means
            // that the size is unknown.
            const int step = total == 0 ? -1 : static_cast<int>(current * kSteps / total);
            // Posts once per new step, however often progress is reported, which keeps the form's
            // event queue short; an unknown size starts the marquee only once.
            if (step == shown) return;
            shown = step;
            QMetaObject::invokeMethod(
                &form,
                [&form, step, text] {
                    if (step < 0)
                        WaitWithCancel(form);
                    else
                        form.SetParams(step + 1, kSteps + 1, QString(), text);
                },
                Qt::QueuedConnection);
        };
        result = RunWhileWaiting<TUpdateDownload>(form, cancel, [&] {
            return DownloadUpdateFile(update.DownloadUrl, update.Sha256, temp, http, progress,
                                      &cancel);
        });
    }
    if (result.Cancelled) {
        ACGlobal().AddToLog("Update download cancelled");
        return false;
    }
    if (!result.Ok) {
        ACGlobal().Log("Update download failed: " + result.Error, TLogLevel::Warning);
        s.Dialogs.Error(parent, MiscText(kDownloadFailed, {result.Error.c_str()}));
        return false;
    }
    ACGlobal().AddToLog("Update downloaded and verified: " + result.File);
    // The file is handed to the desktop (a package installer), never run by us.
    if (ACGlobal().ExecuteDocument(result.File)) {
        s.Dialogs.Information(parent, MiscText(kOpenedText, {result.File.c_str()}));
    } else {
        // The desktop could not open the file, so its folder is shown and the user can start the
        // installation from there.
        const std::string folder = std::filesystem::path(result.File).parent_path().string();
        ACGlobal().ExploreFolder(folder);
        s.Dialogs.Information(parent, MiscText(kInFolderText, {folder.c_str()}));
    }
    ACGlobal().SetNeedsRestart(true);
    return true;
}

TOptionsForm::TOutcome ShowOptionsDialog(QWidget* parent, const TUpdateServices& s) {
    std::optional<TUpdateReply> update;
    TOptionsHooks hooks;
    hooks.ChooseLanguage = TLanguageSelectForm::ChooseLanguage;
    hooks.CheckForUpdates = [&](QWidget* p) {
        // The options dialog learns only whether there is an update; the reply itself is kept here
        // for the download.
        update = CheckForUpdates(p, s);
        return update.has_value();
    };
    const TOptionsForm::TOutcome outcome = TOptionsForm::ConfigureOptions(parent, hooks);
    // The download waits until the options dialog has closed. A reply found there is dropped if
    // the dialog ends with another outcome.
    if (outcome == TOptionsForm::ooUpdateChosen && update) DoDownloadUpdate(parent, *update, s);
    return outcome;
}

void ScheduledUpdateCheck(QWidget* window, const TUpdateServices& s) {
    const TACRegistryUnit& reg = ACGlobal().Reg();
    if (!UpdateCheckDue(reg.GetBoolean(setting::kAutoCheckForUpdates),
                        reg.GetInteger(setting::kNextUpdateCheck, -1), s.Now()))
        return;
    const std::optional<TUpdateReply> update = CheckForUpdates(window, s);
    // The window closes only after a successful handover, so that the installation can go ahead; a
    // failed or cancelled download leaves the program open.
    if (update && DoDownloadUpdate(window, *update, s)) window->close();
}

} // namespace zelvic::ui
