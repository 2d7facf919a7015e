#include "ui/TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <cstdlib>

namespace zelvic::ui {

namespace {

// Without an address the session bus is not looked for at all: the bus library
// would try to start one.
bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

} // namespace

TTaskbarProgress::TTaskbarProgress(QString desktopFile)
    : FAppUri(QStringLiteral("application://") + desktopFile) {}

TTaskbarProgress::~TTaskbarProgress() {
    if (FShown) Send(false, 0);
}

void TTaskbarProgress::SetProgress(bool show, int position, int maximum) {
    const bool visible = show && maximum > 0;
    const double fraction =
        visible ? static_cast<double>(std::clamp(position, 0, maximum)) / maximum : 0.0;
    // The dock needs to hear only of a change.
    if (FSentOnce && visible == FShown && fraction == FFraction) return;
    Send(visible, fraction);
}

void TTaskbarProgress::Send(bool show, double fraction) {
    FShown = show;
    FFraction = fraction;
    FSentOnce = true;
    if (!HasSessionBus()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/") + QString::number(qHash(FAppUri)),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), show);
    signal << FAppUri << properties;
    bus.send(signal);
}

} // namespace zelvic::ui
