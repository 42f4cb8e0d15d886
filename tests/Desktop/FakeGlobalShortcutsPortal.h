#pragma once

#include "Desktop/PortalShortcut.h"
#include "support/FakeBusService.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

namespace quillmoor::test {

// A portal session object: records that the client closed it.
class FakePortalSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    bool closed = false;

public Q_SLOTS:
    void Close() { closed = true; }
};

// A stand-in for the XDG GlobalShortcuts portal. Like the portal, it answers each call with a
// request object and sends the result later as that request's Response signal. Like KDE's, it
// binds only shortcuts that were also passed when the session was made.
class FakeGlobalShortcutsPortal : public FakeBusService, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")

public:
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    FakeGlobalShortcutsPortal()
        : FakeBusService(QStringLiteral("Portal"), QStringLiteral("/org/freedesktop/portal/desktop"))
    {
        PortalShortcut::registerMetaTypes();
        publish();
    }

    // How the portal answers: an error for the CreateSession call itself (a listed interface
    // whose backend cannot work), and the response codes of the two requests.
    bool refuseCreateSession = false;
    uint createResponse = 0;
    uint bindResponse = 0;
    // Sends each Response before the call's own reply (the bus lets a service do so).
    bool answersBeforeReplying = false;
    // Keeps each Response back until releaseResponse(); the request waiting for it is heldRequest.
    bool holdsResponses = false;
    QString heldRequest;

    void releaseResponse()
    {
        heldRequest.clear();
        if (const auto answer = std::exchange(m_heldAnswer, {}))
            answer();
    }

    // What the client asked for.
    int creates = 0;
    PortalShortcutList createShortcuts;
    PortalShortcutList bindShortcuts;
    QString sessionPath;
    FakePortalSession session;

    bool sessionClosedByClient() const { return session.closed; }

    // Sends Activated for `id` in the session made (or in the one at `path`).
    void activate(const QString& id, QString path = {})
    {
        if (path.isEmpty())
            path = sessionPath.isEmpty() ? QStringLiteral("/org/freedesktop/portal/desktop/session/none/none")
                                         : sessionPath;
        sendSignal(interfaceName, QStringLiteral("Activated"),
            { QVariant::fromValue(QDBusObjectPath(path)), id, qulonglong(1), QVariantMap() });
    }

    void closeSession()
    {
        sendSignalAt(
            sessionPath, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), { QVariantMap() });
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        ++creates;
        if (refuseCreateSession) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no global shortcuts backend"));
            return {};
        }
        const QString sender = senderPart();
        createShortcuts = shortcutsIn(options.value(QStringLiteral("shortcuts")));
        sessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
        if (createResponse == 0)
            QDBusContext::connection().registerObject(sessionPath, &session, QDBusConnection::ExportAllSlots);
        const QVariantMap results { { QStringLiteral("session_handle"), sessionPath } };
        return respondLater(options, createResponse, results);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<quillmoor::PortalShortcut>& shortcuts,
        const QString& parentWindow, const QVariantMap& options)
    {
        Q_UNUSED(parentWindow);
        bindShortcuts = shortcuts;
        PortalShortcutList bound;
        if (session.path() == sessionPath) {
            for (const PortalShortcut& shortcut : std::as_const(bindShortcuts)) {
                if (std::any_of(createShortcuts.cbegin(), createShortcuts.cend(),
                        [&](const PortalShortcut& made) { return made.id == shortcut.id; }))
                    bound << shortcut;
            }
        }
        const QVariantMap results { { QStringLiteral("shortcuts"), QVariant::fromValue(bound) } };
        return respondLater(options, bindResponse, results);
    }

private:
    static PortalShortcutList shortcutsIn(const QVariant& value)
    {
        PortalShortcutList shortcuts;
        if (value.metaType() == QMetaType::fromType<QDBusArgument>())
            value.value<QDBusArgument>() >> shortcuts;
        return shortcuts;
    }

    QString senderPart() const { return message().service().mid(1).replace(u'.', u'_'); }

    QDBusObjectPath respondLater(const QVariantMap& options, uint response, const QVariantMap& results)
    {
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(senderPart(), options.value(QStringLiteral("handle_token")).toString());
        const auto answer = [this, request, response, results] {
            sendSignalAt(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                { response, results });
        };
        if (holdsResponses) {
            heldRequest = request;
            m_heldAnswer = answer;
        } else if (answersBeforeReplying) {
            answer();
        } else {
            QTimer::singleShot(0, this, answer);
        }
        return QDBusObjectPath(request);
    }

    std::function<void()> m_heldAnswer;
};

} // namespace quillmoor::test
