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
    window.move(area.center() - window.rect().center());
}

void CenterWindowOver(QWidget& window, const QWidget& parent) {
    const QRect over = parent.frameGeometry();
    window.move(over.center() - window.rect().center());
}

TUIBaseForm::TUIBaseForm(const char* name, bool sizeable, QWidget* parent)
    : QDialog(parent), FSizeable(sizeable) {
    setObjectName(QString::fromLatin1(name));
}

TUIBaseForm::~TUIBaseForm() {
    if (FCreated && FSizeable) ACGlobal().StoreFormDimensions(*this);
}

std::string TUIBaseForm::FormName() const {
    return FromQ(objectName());
}

void TUIBaseForm::SetMaximized(bool maximized) {
    setWindowState(maximized ? (windowState() | Qt::WindowMaximized)
                             : (windowState() & ~Qt::WindowMaximized));
}

void TUIBaseForm::CenterOnScreen() {
    if (parentWidget())
        CenterWindowOver(*this, *parentWidget()->window());
    else
        CenterWindowOnScreen(*this);
}

void TUIBaseForm::FinishCreate() {
    TranslateWindow(*this);
    if (!FSizeable && minimumSize() != maximumSize()) {
        // The controls decide the size; the user cannot change it.
        adjustSize();
        setFixedSize(sizeHint().expandedTo(size()));
    }
    ACGlobal().SetFormDimensions(*this);
    FCreated = true;
}

} // namespace zelvic::ui
