/*
 * Shows the state of a long task in a fixed-width dialog whose single bar place holds either a
 * measured bar or a busy one. SetParams drives the measured bar and ends the busy state that
 * ShowMarquee starts. The file name line stays hidden until ActivateFilename, and SetFilename may
 * fill it before or after that. From showing to closing, the form holds one application-wide busy
 * cursor, and FCursorSet records that it has to be given back.
 */
#include "ui/SmallProgressForm.h"

#include "ui/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zelvic::ui {

namespace {

constexpr int kWidth = 420;

} // namespace

TSmallProgressForm::TSmallProgressForm(QWidget* parent)
    : TUIBaseForm("SmallProgressForm", false, parent) {
    // No title-bar buttons: only the task ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    StaticLabel = new QLabel(this);
    StaticLabel->setObjectName(QStringLiteral("StaticLabel"));
    FilenameLabel = new QLabel(this);
    FilenameLabel->setObjectName(QStringLiteral("FilenameLabel"));
    FilenameLabel->setTextFormat(Qt::PlainText);
    FilenameLabel->hide();
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(true);
    MarqueeBar = new QProgressBar(this);
    MarqueeBar->setObjectName(QStringLiteral("MarqueeBar"));
    MarqueeBar->setRange(0, 0); // busy
    MarqueeBar->setTextVisible(false);
    MarqueeBar->hide();
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(StaticLabel, 0, 0, 1, 2);
    layout->addWidget(FilenameLabel, 1, 0, 1, 2);
    layout->addWidget(ProgressBar, 2, 0);
    // Both bars share one grid cell, so they must not be visible together; SetParams and
    // ShowMarquee swap them.
    layout->addWidget(MarqueeBar, 2, 0);
    layout->addWidget(CancelButton, 2, 1);
    layout->setColumnStretch(0, 1);
    FinishCreate();
    setFixedWidth(kWidth);
}

TSmallProgressForm::~TSmallProgressForm() {
    if (FCursorSet) QApplication::restoreOverrideCursor();
}

void TSmallProgressForm::showEvent(QShowEvent* event) {
    TUIBaseForm::showEvent(event);
    // Override cursors form a stack and a dialog can be shown repeatedly, so one is pushed only if
    // none is held.
    if (!FCursorSet) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        FCursorSet = true;
    }
    if (parentWidget()) CenterWindowOver(*this, *parentWidget()->window());
}

void TSmallProgressForm::closeEvent(QCloseEvent* event) {
    if (FCursorSet) QApplication::restoreOverrideCursor();
    FCursorSet = false;
    TUIBaseForm::closeEvent(event);
}

void TSmallProgressForm::SetParams(int current, int max, const QString& caption,
                                   const QString& text) {
    // isHidden() reports an explicit hide(), not whether the window is on screen, so the swap also
    // works before the dialog is shown.
    if (!MarqueeBar->isHidden()) {
        MarqueeBar->hide();
        ProgressBar->show();
        CancelButton->show();
    }
    if (!caption.isEmpty()) setWindowTitle(caption);
    if (max == -1) {
        ProgressBar->hide();
        CancelButton->hide();
    } else {
        if (max != ProgressBar->maximum()) ProgressBar->setRange(1, max);
        ProgressBar->setValue(current);
    }
    StaticLabel->setText(text);
}

void TSmallProgressForm::ShowMarquee() {
    ProgressBar->hide();
    CancelButton->hide();
    MarqueeBar->show();
}

void TSmallProgressForm::ActivateFilename(bool hideCancel) {
    FilenameLabel->show();
    if (hideCancel) CancelButton->hide();
    adjustSize();
}

void TSmallProgressForm::SetFilename(const QString& fileName) {
    FFilename = fileName;
    FilenameLabel->setToolTip(fileName);
    // Shortened to the width between the side margins, 420 - 28 = 392 pixels; the tool tip keeps
    // the full name.
    FilenameLabel->setText(
        FilenameLabel->fontMetrics().elidedText(OneLine(fileName), Qt::ElideMiddle, kWidth - 28));
}

} // namespace zelvic::ui
