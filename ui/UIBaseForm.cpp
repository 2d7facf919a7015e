/*
 * Gives dialogs a shared start and end. FinishCreate translates the window, fixes the size of
 * non-sizeable ones and hands FDimensions to the settings, which reach the window through
 * TWidgetDimensions. The destructor passes it back for storing.
 */
#include "ui/UIBaseForm.h"

#include "ui/QtText.h"
#include "ui/QtTranslation.h"

#include <QGuiApplication>
#include <QScreen>

namespace zelvic::ui {

void CenterWindowOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // For a 1000 by 800 area at 0,0 and a 400 by 200 window, 499,399 minus 199,99 puts the corner
    // at 300,300.
    window.move(area.center() - window.rect().center());
}

void CenterWindowOver(QWidget& window, const QWidget& parent) {
    const QRect over = parent.frameGeometry();
    window.move(over.center() - window.rect().center());
}

std::string TWidgetDimensions::FormName() const {
    return FromQ(FWindow.objectName());
}

void TWidgetDimensions::SetMaximized(bool maximized) {
    FWindow.setWindowState(maximized ? (FWindow.windowState() | Qt::WindowMaximized)
                                     : (FWindow.windowState() & ~Qt::WindowMaximized));
}

void TWidgetDimensions::CenterOnScreen() {
    if (FWindow.parentWidget())
        CenterWindowOver(FWindow, *FWindow.parentWidget()->window());
    else
        CenterWindowOnScreen(FWindow);
}

TUIBaseForm::TUIBaseForm(const char* name, bool sizeable, QWidget* parent)
    : QDialog(parent), FDimensions(*this, sizeable) {
    setObjectName(QString::fromLatin1(name));
}

TUIBaseForm::~TUIBaseForm() {
    // FCreated is still false when a constructor throws before FinishCreate, so a half-built size
    // is not stored.
    if (FCreated && FDimensions.IsSizeable()) ACGlobal().StoreFormDimensions(FDimensions);
}

void TUIBaseForm::FinishCreate() {
    // Translated texts change the size hint, so this comes before the size is fixed.
    TranslateWindow(*this);
    if (!FDimensions.IsSizeable() && minimumSize() != maximumSize()) {
        // The controls decide the size; the user cannot change it.
        adjustSize();
        setFixedSize(sizeHint().expandedTo(size()));
    }
    ACGlobal().SetFormDimensions(FDimensions);
    FCreated = true;
}

} // namespace zelvic::ui
