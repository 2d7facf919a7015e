#pragma once

// The user interface is a module the executable loads when it starts without a
// command; this is what they share. No Qt here.

namespace zelvic::ui {

// File name of the module, beside the executable.
inline constexpr const char* kGuiModuleFile = "zelvic_ui.so";
// The module's one exported function, of type TRunGui.
inline constexpr const char* kGuiModuleEntry = "zelvic_ui_run";

// Runs the Qt application with its main window until the user closes it; the
// application context is installed.
using TRunGui = int (*)(int argc, char** argv);

// What the entry function runs (in the module).
int RunGui(int argc, char** argv);
// Icons of the freedesktop default theme where the desktop names none.
void UseIconThemeFallback();

} // namespace zelvic::ui
