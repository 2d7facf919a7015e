// The user interface tests run on Qt's offscreen platform, in one application object.

#include "ui/ExceptionReporter.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus: the launcher progress must work without one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    zelvic::ui::TZelvicApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
