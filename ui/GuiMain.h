#pragma once

namespace zelvic::ui {

// Runs the Qt application with its main window until the user closes it.
int RunGui(int argc, char** argv);

} // namespace zelvic::ui
