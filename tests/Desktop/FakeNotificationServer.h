/*
 * A fake freedesktop notification server on the session bus. Notify records each request in shown
 * and answers with a fresh id, and CloseNotification records the ids it is asked to close in
 * closed. emitActionInvoked and emitNotificationClosed let a test play the user by sending the
 * server's signals for a given id. Tests read shown and closed directly, after waiting for the bus
 * to deliver.
 */
#pragma once

#include "support/FakeBusService.h"

#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace quillmoor::test {

// A notification server (org.freedesktop.Notifications) that records what it is asked.
class FakeNotificationServer : public FakeBusService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call's arguments except the icon, together with the id it was answered with.
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    FakeNotificationServer()
        : FakeBusService(QStringLiteral("Notifications"), QStringLiteral("/org/freedesktop/Notifications"))
    {
        publish();
    }

    void emitActionInvoked(uint id, const QString& action)
    {
        sendSignal(interfaceName(), QStringLiteral("ActionInvoked"), { id, action });
    }
    void emitNotificationClosed(uint id, uint reason)
    {
        sendSignal(interfaceName(), QStringLiteral("NotificationClosed"), { id, reason });
    }

    std::vector<Notification> shown;
    std::vector<uint> closed;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(appIcon);
        // Every Notify gets a new id, even when replacesId names an earlier one: the first is 41,
        // the next 42, and so on.
        const uint id = m_nextId++;
        shown.push_back({ id, appName, replacesId, summary, body, actions, hints, expireTimeout });
        return id;
    }
    void CloseNotification(uint id) { closed.push_back(id); }
    QStringList GetCapabilities() { return { QStringLiteral("actions"), QStringLiteral("body") }; }

private:
    static QString interfaceName() { return QStringLiteral("org.freedesktop.Notifications"); }

    // Starting above zero means 0 is never handed out, so tests can use 0 to mean that nothing was
    // shown.
    uint m_nextId = 41;
};

} // namespace quillmoor::test
