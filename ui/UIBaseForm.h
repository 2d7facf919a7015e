#pragma once

#include "app/ACGlobal.h"

#include <QDialog>

namespace zelvic::ui {

// The common base of the dialogs. A dialog builds its controls in its constructor and
// then calls FinishCreate, which translates it by its object name and restores its
// size (sizeable dialogs) or centres it (fixed ones); its size is stored when it goes.
class TUIBaseForm : public QDialog, public IFormDimensions {
    Q_OBJECT
  public:
    // name: the component name its texts and its stored size are found by.
    TUIBaseForm(const char* name, bool sizeable, QWidget* parent);
    ~TUIBaseForm() override;

    std::string FormName() const override;
    bool IsSizeable() const override { return FSizeable; }
    int FormWidth() const override { return width(); }
    int FormHeight() const override { return height(); }
    bool IsMaximized() const override { return isMaximized(); }
    void SetFormWidth(int w) override { resize(w, height()); }
    void SetFormHeight(int h) override { resize(width(), h); }
    void SetMaximized(bool maximized) override;
    void CenterOnScreen() override;

  protected:
    void FinishCreate();

  private:
    bool FSizeable;
    bool FCreated = false;
};

// Centres window on the screen it is on (the primary one before it is shown).
void CenterWindowOnScreen(QWidget& window);
// Centres window over parent.
void CenterWindowOver(QWidget& window, const QWidget& parent);

} // namespace zelvic::ui
