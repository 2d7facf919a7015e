/*
 * Presents the progress of a conversion run in a window of fixed width. The constructor builds the
 * layout for one file at a time, and SetJobs puts a grid of rows in its place when several run at
 * once. Updates then come through ApplyProgress or ApplyRunning, which copy the figures into the
 * widgets. The file count is read from ProgressBar1's maximum, which this class never sets, so the
 * owner has to set it before the first update. Attempts to close the window trigger the cancel
 * action until CloseForGood sets FClosing.
 */
#include "ui/TranscodeProgressForm.h"

#include "ui/QtText.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zelvic::ui {

namespace {

constexpr int kWidth = 560;

QLabel* MakeLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // The layout keeps its place while it is hidden (the gain step hides parts).
    QSizePolicy p = l->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    l->setSizePolicy(p);
    return l;
}

QProgressBar* MakeBar(const char* name, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setTextVisible(false);
    QSizePolicy p = b->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    b->setSizePolicy(p);
    return b;
}

void ShowAll(std::initializer_list<QWidget*> widgets, bool show) {
    for (QWidget* w : widgets)
        w->setVisible(show);
}

} // namespace

TTranscodeProgressForm::TTranscodeProgressForm(QWidget* parent)
    : TUIBaseForm("TranscodeProgressForm", false, parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    Label3 = MakeLabel("Label3", this);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label5 = MakeLabel("Label5", this);
    Label5->setTextFormat(Qt::PlainText);
    ProgressBar2 = MakeBar("ProgressBar2", this);
    ProgressBar2->setRange(0, 101);
    Label4 = MakeLabel("Label4", this);
    Label1 = MakeLabel("Label1", this);
    Label1->setFont(bold);
    ProgressBar1 = MakeBar("ProgressBar1", this);
    Label2 = MakeLabel("Label2", this);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    MinimizeButton = new QPushButton(this);
    MinimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
    MinimizeButton->hide(); // shown once it has its action

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    layout->addWidget(Label3);
    layout->addWidget(Label5);
    layout->addWidget(ProgressBar2);
    layout->addWidget(Label4);
    layout->addSpacing(10);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Label2);
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MinimizeButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // Texts a run has not set yet still take their lines.
    Label2->setText(QStringLiteral(" "));
    Label4->setText(QStringLiteral(" "));
    Label5->setText(QStringLiteral(" "));
    setFixedSize(kWidth, sizeHint().height());
    FinishCreate();
    // A fixed size does not follow its content, so the height is taken afresh once FinishCreate
    // has run.
    setFixedSize(kWidth, sizeHint().height());
    layout->activate();
    setCursor(Qt::BusyCursor);
    CancelButton->setCursor(Qt::ArrowCursor);
    MinimizeButton->setCursor(Qt::ArrowCursor);
}

// Meant for one call: each call adds another connection, so a second one with the same action
// would trigger it twice per click. The actions are borrowed and their texts copied, so a later
// change of text does not reach the buttons.
void TTranscodeProgressForm::SetActions(QAction* cancel, QAction* minimize) {
    FCancelAction = cancel;
    if (cancel) {
        CancelButton->setText(cancel->text());
        connect(CancelButton, &QPushButton::clicked, cancel, &QAction::trigger);
    }
    if (minimize) {
        MinimizeButton->setText(minimize->text());
        connect(MinimizeButton, &QPushButton::clicked, minimize, &QAction::trigger);
        MinimizeButton->show();
    }
}

void TTranscodeProgressForm::SetJobs(int jobs) {
    // One job keeps the single-file view, and a second call changes nothing because the rows exist
    // already. Past this point there are at least two jobs, so FRows.front() below has a row to
    // return.
    if (jobs <= 1 || FRowsBox) return;
    FRowsBox = new QWidget(this);
    FRowsBox->setObjectName(QStringLiteral("RunningFiles"));
    auto* grid = new QGridLayout(FRowsBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    for (int i = 0; i < std::min(jobs, kMaxRows); ++i) {
        TRow r{new QLabel(FRowsBox), MakeBar("RowBar", FRowsBox), new QLabel(FRowsBox)};
        r.Name->setTextFormat(Qt::PlainText);
        r.Name->setText(QStringLiteral(" "));
        r.Bar->setRange(0, 100);
        // The 140 is repeated in the sum for FNameRoom and has to change with it. With a position
        // column of 100 pixels, a name gets 560 - 32 - 140 - 100 - 20 = 268.
        r.Bar->setFixedSize(140, r.Name->sizeHint().height());
        r.Position->setText(QStringLiteral(" "));
        grid->addWidget(r.Name, i, 0);
        grid->addWidget(r.Bar, i, 1);
        grid->addWidget(r.Position, i, 2);
        FRows.push_back(r);
    }
    grid->setColumnStretch(0, 1);
    // A position such as "02:13 of 03:54" keeps its column from shifting.
    const int positionWidth = FRows.front().Position->fontMetrics().horizontalAdvance(
        MiscText(5, {"00:00", "00:00"}) + QStringLiteral("00"));
    grid->setColumnMinimumWidth(2, positionWidth);
    // What is left for a name in the window's fixed width (the margins are 2 x 16).
    FNameRoom = kWidth - 32 - 140 - positionWidth - 2 * grid->horizontalSpacing();
    // Index 1 is the place right under the header Label3 and above the single file's widgets. The
    // cast relies on the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, FRowsBox);
    ShowRows(true);
}

void TTranscodeProgressForm::ShowRows(bool show) {
    if (!FRowsBox) return;
    // The rows and the single file's widgets take turns; neither keeps room for the other.
    for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(ProgressBar2),
                       static_cast<QWidget*>(Label4)}) {
        QSizePolicy p = w->sizePolicy();
        // A hidden widget gives up its room while the rows are shown and keeps it once they are
        // gone, so the gain step can hide parts without changing the height.
        p.setRetainSizeWhenHidden(!show);
        w->setSizePolicy(p);
        w->setVisible(!show);
    }
    FRowsBox->setVisible(show);
    FitHeight();
}

void TTranscodeProgressForm::FitHeight() {
    // Activating first brings the layout up to date, so that sizeHint() counts what was just shown
    // or hidden.
    layout()->activate();
    setFixedSize(kWidth, sizeHint().height());
}

void TTranscodeProgressForm::ApplyRunning(const TEncodeProgress& p,
                                          const std::vector<std::string>& sources) {
    if (!FRowsBox) return;
    const int files = ProgressBar1->maximum();
    Label3->setText(MiscText(49));
    ProgressBar1->setValue(p.FilesDone);
    Label2->setText(MiscText(241, {p.FilesDone, files}));
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const TRow& r = FRows[i];
        // Rows beyond the running files are emptied rather than hidden: with 4 rows and 2 files,
        // the last two rows get a blank and the window keeps its height.
        if (i < p.Running.size() && i < sources.size()) {
            const QString path = OneLine(ToQ(sources[i]));
            r.Name->setToolTip(path);
            r.Name->setText(r.Name->fontMetrics().elidedText(QFileInfo(path).fileName(),
                                                             Qt::ElideMiddle, FNameRoom));
            r.Bar->setValue(p.Running[i].Percent);
            r.Position->setText(
                MiscText(5, {p.Running[i].CurrentPosition, p.Running[i].TrackLength}));
        } else {
            r.Name->setText(QStringLiteral(" "));
            r.Name->setToolTip(QString());
            r.Bar->setValue(0);
            r.Position->setText(QStringLiteral(" "));
        }
    }
}

void TTranscodeProgressForm::SetPath(const QString& fullPath) {
    const QString path = OneLine(fullPath);
    FPath = path;
    Label5->setToolTip(path);
    // The label's width once laid out; before that, the width it will get.
    const int room =
        layout()->contentsRect().width() > 0 ? layout()->contentsRect().width() : kWidth - 32;
    Label5->setText(Label5->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
}

void TTranscodeProgressForm::ApplyProgress(const TEncodeProgress& p, const std::string& source) {
    const int files = ProgressBar1->maximum();
    switch (p.EncoderOperation) {
    case eoTranscoding:
        Label3->setText(MiscText(49));
        // CurrentFile counts from 0: at the third of 10 files it is 2, so the bar stands at 2 and
        // the text gets 3 and 10.
        ProgressBar1->setValue(p.CurrentFile);
        Label2->setText(MiscText(4, {p.CurrentFile + 1, files}));
        ProgressBar2->setValue(p.Percent);
        SetPath(ToQ(source));
        Label4->setText(MiscText(5, {p.CurrentPosition, p.TrackLength}));
        break;
    case eoNormalizing:
        // The test on the box makes switching back and refitting happen once, not on each update.
        // It has to come before the branches below, since ShowRows(false) makes widgets visible
        // that the album branch hides.
        if (FRowsBox && !FRowsBox->isHidden()) ShowRows(false);
        ProgressBar1->setValue(ProgressBar1->maximum());
        if (p.IsTrackGain) {
            Label3->setText(MiscText(50));
            Label4->setText(MiscText(6, {p.CurrentFile + 1, files}));
            ProgressBar2->setValue(p.Percent);
            SetPath(ToQ(source));
            Label2->clear();
            if (!ProgressBar1->isHidden()) ShowAll({ProgressBar1, Label1, Label2}, false);
        } else {
            // One tool run over the whole album: only the header says what happens.
            Label3->setText(MiscText(48));
            if (!ProgressBar1->isHidden())
                ShowAll({ProgressBar1, ProgressBar2, Label1, Label2, Label4, Label5}, false);
        }
        break;
    case eoTranscodingTags:
        // The tag steps touch just the overall bar and the position line; header, path and file
        // bar keep what the last update put there.
        ProgressBar1->setValue(p.CurrentFile);
        Label4->setText(MiscText(7));
        break;
    case eoApplyTags:
        ProgressBar1->setValue(p.CurrentFile);
        Label4->setText(MiscText(8));
        break;
    default:
        break;
    }
}

void TTranscodeProgressForm::CloseForGood() {
    // Set before done(), since a close event that finds it false is ignored and asks to cancel.
    // Nothing resets it, so a form serves one run.
    FClosing = true;
    done(QDialog::Accepted);
}

void TTranscodeProgressForm::reject() {
    if (FClosing) {
        QDialog::reject();
        return;
    }
    // Escape and the title bar ask, as the Cancel button does.
    if (FCancelAction) FCancelAction->trigger();
}

void TTranscodeProgressForm::closeEvent(QCloseEvent* event) {
    if (FClosing) {
        QDialog::closeEvent(event);
        return;
    }
    // The window stays open because the cancel may still be declined. Without a cancel action the
    // request is simply dropped.
    event->ignore();
    if (FCancelAction) FCancelAction->trigger();
}

} // namespace zelvic::ui
