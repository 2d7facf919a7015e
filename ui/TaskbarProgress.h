#pragma once

#include <QString>

namespace zelvic::ui {

// The progress on the program's launcher in the dock, through the desktop's launcher
// API (the com.canonical.Unity.LauncherEntry signal on the session bus, which KDE's and
// GNOME's docks follow). Where no session bus or no dock is there, nothing happens.
class TTaskbarProgress {
  public:
    // desktopFile: the program's desktop entry ("zelvic.desktop").
    explicit TTaskbarProgress(QString desktopFile);
    ~TTaskbarProgress();
    TTaskbarProgress(const TTaskbarProgress&) = delete;
    TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

    // Smooth progress: position of maximum; a maximum of 0 shows none.
    void SetProgress(bool show, int position, int maximum);

    // What was sent last (for tests): whether shown, and the fraction.
    bool Shown() const { return FShown; }
    double Fraction() const { return FFraction; }

  private:
    void Send(bool show, double fraction);

    QString FAppUri;
    bool FShown = false;
    double FFraction = 0;
    bool FSentOnce = false;
};

} // namespace zelvic::ui
