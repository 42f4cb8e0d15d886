#pragma once

#include "Desktop/GlobalHotKey.h"
#include "Desktop/PortalShortcut.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QDBusServiceWatcher;
class OrgFreedesktopPortalGlobalShortcutsInterface;
class OrgFreedesktopPortalRequestInterface;
class OrgFreedesktopPortalSessionInterface;

namespace quillmoor {

// A global shortcut through the XDG GlobalShortcuts portal, for Wayland sessions. Registering opens
// a portal session and binds the shortcut in it; both steps answer later through Request objects, so
// registerKey returns false and the outcome comes through registrationChanged. The shortcut is
// passed in CreateSession's options as well as to BindShortcuts: some portals bind only then. A
// portal may list the interface and still fail; any failed step closes the session and reports false.
//
// The portal's name is followed: when its process ends (a crash, a restart of the session's portal)
// the shortcut ends with it and false is reported; when the name has an owner again (restarted, or
// started by the bus for another client), the shortcut asked for is registered again, until the
// owner of this object unregisters it.
class PortalGlobalShortcut final : public GlobalHotKey {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.portal.Desktop";
    // The app's id of the quick-add shortcut in the portal (desktops keep user bindings under it).
    static constexpr const char* shortcutId = "quick-add";

    // The desktop's portal on the session bus.
    explicit PortalGlobalShortcut(QObject* parent = nullptr);
    // The portal at `service` on `bus`; tests put a stand-in under a name of their own.
    PortalGlobalShortcut(QDBusConnection bus, QString service, QObject* parent = nullptr);
    // Closes the portal session.
    ~PortalGlobalShortcut() override;

    bool registerKey(QKeyCombination keys) override;
    void unregister() override;
    bool isRegistered() const override { return m_step == Step::bound; }

private:
    enum class Step { none, creating, binding, bound };

    // Opens a session and binds `keys` in it.
    void start(QKeyCombination keys);
    // Drops the registration under way or made, keeping what the owner asked for.
    void stop();
    void portalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

    // A fresh token for a request or session handle, unique in this process.
    static QString nextToken();
    // The object path the portal gives a request or session with `token` of this client.
    QString handlePath(const char* kind, const QString& token) const;
    // Waits for the Response of the request at `path` (before the call, so no answer is missed).
    void listenTo(const QString& path);
    // Follows the session at `path`: its end ends the registration.
    void followSession(const QString& path);
    // Waits for the reply of a call to the portal's `method`; a call it refuses fails the registration.
    void expectRequest(const QString& method, const QDBusPendingReply<QDBusObjectPath>& call);
    void requestAnswered(uint response, const QVariantMap& results);
    void activated(const QDBusObjectPath& session, const QString& shortcut);
    void sessionClosed();
    void bind(const QString& sessionPath);
    void fail(const QString& reason);
    void report();

    QDBusConnection m_bus;
    QString m_service;
    // Null without a session bus.
    std::unique_ptr<OrgFreedesktopPortalGlobalShortcutsInterface> m_portal;
    QDBusServiceWatcher* m_portalOwner = nullptr;
    // The keys the owner registered and has not unregistered since.
    std::optional<QKeyCombination> m_wanted;
    PortalShortcutList m_shortcuts;
    Step m_step = Step::none;
    // Set at each registration; a late answer of an abandoned one does not match.
    quint64 m_attempt = 0;
    // The request awaited and the session made, each followed at its path. Qt's D-Bus delivery lets
    // a proxy go in its own signal, as these do when the answer ends them.
    std::unique_ptr<OrgFreedesktopPortalRequestInterface> m_request;
    std::unique_ptr<OrgFreedesktopPortalSessionInterface> m_session;
};

} // namespace quillmoor
