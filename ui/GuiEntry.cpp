// The module's one exported function; only the module is built from this file (the
// tests use the other parts of the user interface directly).

#include "ui/GuiMain.h"

extern "C" __attribute__((visibility("default"))) int zelvic_ui_run(int argc, char** argv) {
    // Checked against the shared declaration.
    [[maybe_unused]] constexpr zelvic::ui::TRunGui self = &zelvic_ui_run;
    return zelvic::ui::RunGui(argc, argv);
}
