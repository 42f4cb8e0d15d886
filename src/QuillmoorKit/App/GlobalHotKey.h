#pragma once

#include <QKeyCombination>

#include <functional>

namespace quillmoor {

// One system-wide keyboard shortcut that runs an action on the main thread whichever application
// is in front. The delegate registers the quick-add shortcut at launch and unregisters it at exit.
class GlobalHotKey {
public:
    // Control-Alt-Space, the shortcut that toggles the quick-add panel.
    static constexpr QKeyCombination quickAdd { Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space };

    virtual ~GlobalHotKey() = default;

    // Registers `keys`, first dropping any earlier registration of this object. False when the
    // desktop offers no global shortcut or another client already holds the combination; nothing
    // of this object stays registered then. A desktop that answers later (a portal) also returns
    // false here and reports its answer through onRegistrationChanged.
    virtual bool registerKey(QKeyCombination keys) = 0;

    // Releases the shortcut. Safe at any time, also twice or after a failed registration.
    virtual void unregister() = 0;

    virtual bool isRegistered() const = 0;

    // Runs on the main thread with isRegistered() when a registration is settled after registerKey
    // returned, and when the desktop drops one; never for registerKey's own result or unregister().
    std::function<void(bool registered)> onRegistrationChanged;
};

} // namespace quillmoor
