#pragma once

class QDialog;
class QDialogButtonBox;

namespace zelvic::ui {

// OK and Cancel for dialog, named "OKButton" and "CancelButton" for the translation and
// wired to accept and reject.
QDialogButtonBox* NewOkCancelButtons(QDialog* dialog);

} // namespace zelvic::ui
