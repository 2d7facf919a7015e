#include "ui/UIBaseForm.h"

#include "ui/QtText.h"
#include "ui/QtTranslation.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace zelvic::ui {

namespace {

// What the window system adds around the window; before the window is shown it is not
// known, and a title bar's worth is kept free.
QMargins FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry(), inner = window.geometry();
    if (frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    return {0, 32, 0, 0};
}

QRect AvailableArea(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window with its frame, as move() places it.
QSize FramedSize(const QWidget& window) {
    const QMargins frame = FrameOf(window);
    return window.size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// Moves the frame's top left corner to at, kept inside area so that the title bar is
// on the screen.
void MoveInto(QWidget& window, QPoint at, const QRect& area) {
    if (!area.isEmpty()) {
        const QSize framed = FramedSize(window);
        at.setX(std::max(std::min(at.x(), area.right() + 1 - framed.width()), area.left()));
        at.setY(std::max(std::min(at.y(), area.bottom() + 1 - framed.height()), area.top()));
    }
    window.move(at);
}

QPoint HalfOf(const QSize& size) {
    return {size.width() / 2, size.height() / 2};
}

} // namespace

void FitWindowToScreen(QWidget& window) {
    const QRect area = AvailableArea(window);
    if (area.isEmpty()) return;
    const QMargins frame = FrameOf(window);
    const int width = std::min(window.width(), area.width() - frame.left() - frame.right());
    const int height = std::min(window.height(), area.height() - frame.top() - frame.bottom());
    if (width < window.width() || height < window.height())
        window.resize(std::max(width, window.minimumWidth()),
                      std::max(height, window.minimumHeight()));
}

void CenterWindowOnScreen(QWidget& window) {
    const QRect area = AvailableArea(window);
    if (area.isEmpty()) return;
    MoveInto(window, area.center() - HalfOf(FramedSize(window)), area);
}

void CenterWindowOver(QWidget& window, const QWidget& parent) {
    const QRect over = parent.frameGeometry();
    MoveInto(window, over.center() - HalfOf(FramedSize(window)), AvailableArea(parent));
}

std::string TWidgetDimensions::FormName() const {
    return FromQ(FWindow.objectName());
}

void TWidgetDimensions::SetMaximized(bool maximized) {
    FWindow.setWindowState(maximized ? (FWindow.windowState() | Qt::WindowMaximized)
                                     : (FWindow.windowState() & ~Qt::WindowMaximized));
}

void TWidgetDimensions::CenterOnScreen() {
    // A size stored on a larger screen, or at another scale, must still fit this one.
    FitWindowToScreen(FWindow);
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
