#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace zelvic::ui {

// One window per user session: the first start of the window owns a name on the
// session bus, and a later `zelvic FILES...` hands its files to it instead of opening
// a second window. Only the same user's session bus reaches it; the files are only
// added to the list.
class TWindowService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zelvic.AudioConverter")

  public:
    using TReceiver = std::function<void(const QStringList& files)>;

    // The bus name and the interface, the desktop entry's id.
    static QString ServiceName();

    // Hands files (absolute paths) to the window of this session, if one runs; true
    // when it took them.
    static bool HandOver(const QStringList& files);

    explicit TWindowService(TReceiver receiver, QObject* parent = nullptr);
    // Takes the name; false when there is no session bus or another window has it.
    bool Register();

  public Q_SLOTS:
    Q_SCRIPTABLE void AddFiles(const QStringList& files);

  private:
    TReceiver FReceiver;
};

} // namespace zelvic::ui
