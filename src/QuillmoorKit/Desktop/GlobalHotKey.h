#pragma once

#include <QKeyCombination>
#include <QObject>

namespace quillmoor {

// One system-wide keyboard shortcut that runs an action on the main thread whichever application
// is in front. The delegate registers the quick-add shortcut (Shortcuts::quickAdd) at launch and
// unregisters it at exit.
class GlobalHotKey : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Registers `keys`, first dropping any earlier registration of this object. False when the
    // desktop offers no global shortcut or another client already holds the combination, or when
    // the answer comes later (through registrationChanged); nothing of this object stays
    // registered then.
    virtual bool registerKey(QKeyCombination keys) = 0;

    // Releases the shortcut. Safe at any time, also twice or after a failed registration.
    virtual void unregister() = 0;

    virtual bool isRegistered() const = 0;

Q_SIGNALS:
    // On the main thread, once for each press of the registered shortcut.
    void pressed();
    // On the main thread whenever the registration changes after `registerKey` returned: a
    // desktop that binds shortcuts over D-Bus answers later, and may withdraw one.
    void registrationChanged(bool registered);
};

} // namespace quillmoor
