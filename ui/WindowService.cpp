/*
 * Passes the files of a later start to the window that already runs, over the session bus.
 * HandOver calls AddFiles on the owner of the name; Register makes this process that owner, and
 * AddFiles gives what arrives to the receiver. ServiceName serves as bus name and interface at
 * once, so it must equal the class's D-Bus Interface entry.
 */
#include "ui/WindowService.h"

#include "ui/GuiMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace zelvic::ui {

namespace {

constexpr int kHandOverTimeoutMs = 5000;

} // namespace

QString TWindowService::ServiceName() {
    return QString::fromLatin1(kDesktopId);
}

bool TWindowService::HandOver(const QStringList& files) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(ServiceName()).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(), QStringLiteral("/"),
                                                       ServiceName(), QStringLiteral("AddFiles"));
    call << files;
    // Blocks for up to five seconds; an error or a timeout gives no ReplyMessage, hence false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

TWindowService::TWindowService(TReceiver receiver, QObject* parent)
    : QObject(parent), FReceiver(std::move(receiver)) {}

bool TWindowService::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Exported before the name is taken, so whoever finds the name can already call AddFiles.
    if (!bus.registerObject(QStringLiteral("/"), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (bus.registerService(ServiceName())) return true;
    bus.unregisterObject(QStringLiteral("/"));
    return false;
}

void TWindowService::AddFiles(const QStringList& files) {
    if (FReceiver) FReceiver(files);
}

} // namespace zelvic::ui
