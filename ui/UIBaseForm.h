#pragma once

#include "app/ACGlobal.h"

#include <QDialog>

namespace zelvic::ui {

// A window's size as the settings keep it, under the window's object name: fixed
// windows are centred (over their parent, else on the screen), sizeable ones get
// their stored size back.
class TWidgetDimensions : public IFormDimensions {
  public:
    TWidgetDimensions(QWidget& window, bool sizeable) : FWindow(window), FSizeable(sizeable) {}

    std::string FormName() const override;
    bool IsSizeable() const override { return FSizeable; }
    int FormWidth() const override { return FWindow.width(); }
    int FormHeight() const override { return FWindow.height(); }
    bool IsMaximized() const override { return FWindow.isMaximized(); }
    void SetFormWidth(int w) override { FWindow.resize(w, FWindow.height()); }
    void SetFormHeight(int h) override { FWindow.resize(FWindow.width(), h); }
    void SetMaximized(bool maximized) override;
    void CenterOnScreen() override;

  private:
    QWidget& FWindow;
    bool FSizeable;
};

// The common base of the dialogs. A dialog builds its controls in its constructor and
// then calls FinishCreate, which translates it by its object name and restores its
// size (sizeable dialogs) or centres it (fixed ones); its size is stored when it goes.
class TUIBaseForm : public QDialog {
    Q_OBJECT
  public:
    // name: the component name its texts and its stored size are found by.
    TUIBaseForm(const char* name, bool sizeable, QWidget* parent);
    ~TUIBaseForm() override;

  protected:
    void FinishCreate();

  private:
    TWidgetDimensions FDimensions;
    bool FCreated = false;
};

// Shrinks window, with room for its frame, to the available area of its screen (its
// minimum size permitting).
void FitWindowToScreen(QWidget& window);
// Centres window on the screen it is on (the primary one before it is shown), its
// title bar kept on the screen.
void CenterWindowOnScreen(QWidget& window);
// Centres window over parent, its title bar kept on the screen.
void CenterWindowOver(QWidget& window, const QWidget& parent);

} // namespace zelvic::ui
