#pragma once

// The user interface is a module the executable loads when it starts without a
// command; this is what they share. No Qt here.

namespace zelvic::ui {

// File name of the module, beside the executable.
inline constexpr const char* kGuiModuleFile = "zelvic_ui.so";
// The module's one exported function, of type TRunGui.
inline constexpr const char* kGuiModuleEntry = "zelvic_ui_run";
// The name of the desktop entry and of the program's icon.
inline constexpr const char* kDesktopId = "org.zelvic.AudioConverter";

// Runs the Qt application with its main window until the user closes it; the
// application context is installed.
using TRunGui = int (*)(int argc, char** argv);

// What the entry function runs (in the module).
int RunGui(int argc, char** argv);
// Icons of the freedesktop default theme where the desktop names none.
void UseIconThemeFallback();
// Qt's own texts (standard buttons, file dialogs) in the active language, where Qt has
// them; numbers and dates in that language's locale.
void UseQtTranslations();

} // namespace zelvic::ui
