#pragma once

#include "app/UpdateCheck.h"
#include "ui/OptionsForm.h"
#include "ui/UpdateCheckForm.h"

#include <functional>
#include <optional>

class QWidget;

namespace zelvic::ui {

class IMainFormDialogs;

// What the update check needs around it; tests replace the dialog, the clock, the
// timeout and the certificates.
struct TUpdateServices {
    explicit TUpdateServices(IMainFormDialogs& dialogs);

    IMainFormDialogs& Dialogs; // messages and questions
    std::function<std::optional<TUpdateCheckChoice>(QWidget*)> AskChoice = TUpdateCheckForm::Ask;
    std::function<double()> Now;
    long TimeoutMs = 15000;
    // Trusted certificates in place of the system's: $ZELVIC_UPDATE_CA_FILE when set.
    std::string CAFile;

    // The request settings: the proxy of the settings with this timeout and CAFile.
    THttpSettings Http() const;
};

// The update check dialog and, when the user lets it, the request. The update to
// install when the user said Yes to it; nothing otherwise. NextUpdateCheck moves on
// whenever the dialog is closed.
std::optional<TUpdateReply> CheckForUpdates(QWidget* parent, const TUpdateServices& s);

// Downloads the update on a worker with a progress dialog, checks its SHA-256 and opens
// it with the desktop's handler (its folder when that cannot be started), and tells the
// user. True when the verified file was handed over; the program is then to close
// (NeedsRestart is set). A failure is shown and the program goes on.
bool DoDownloadUpdate(QWidget* parent, const TUpdateReply& update, const TUpdateServices& s);

// The options dialog with its language picker and its update check (and the download
// the user chose there). How the dialog ended; NeedsRestart tells whether the program
// must restart.
TOptionsForm::TOutcome ShowOptionsDialog(QWidget* parent, const TUpdateServices& s);

// The check of the main window's first show: when it is due, the dialog and the check;
// after a download the window closes.
void ScheduledUpdateCheck(QWidget* window, const TUpdateServices& s);

} // namespace zelvic::ui
