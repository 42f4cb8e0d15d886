#include "Desktop/PortalGlobalShortcut.h"

#include "Core/KitBundleToken.h"
#include "Desktop/DBusReplies.h"
#include "Desktop/Logging.h"

#include "OrgFreedesktopPortalGlobalShortcutsInterface.h"
#include "OrgFreedesktopPortalRequestInterface.h"
#include "OrgFreedesktopPortalSessionInterface.h"

#include <QDBusServiceWatcher>

#include <algorithm>

namespace quillmoor {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A handle in a portal's results: an object path, or its text (the portal documents a string).
QString handleIn(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

PortalShortcutList shortcutsIn(const QVariant& value)
{
    PortalShortcutList shortcuts;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == u"a(sa{sv})")
            argument >> shortcuts;
    }
    return shortcuts;
}

} // namespace

PortalGlobalShortcut::PortalGlobalShortcut(QObject* parent)
    : PortalGlobalShortcut(QDBusConnection::sessionBus(), QString::fromLatin1(serviceName), parent)
{
}

PortalGlobalShortcut::PortalGlobalShortcut(QDBusConnection bus, QString service, QObject* parent)
    : GlobalHotKey(parent)
    , m_bus(std::move(bus))
    , m_service(std::move(service))
{
    PortalShortcut::registerMetaTypes();
    if (!m_bus.isConnected())
        return;
    m_portal = std::make_unique<OrgFreedesktopPortalGlobalShortcutsInterface>(m_service, portalPath, m_bus);
    // Only the owner of the portal's name may activate the shortcut: the proxy takes the signal
    // from it alone. Requests and the session are followed the same way. The signal's arguments
    // are matched to their types by name when it is connected, so the path type must be known then.
    qRegisterMetaType<QDBusObjectPath>();
    connect(m_portal.get(), &OrgFreedesktopPortalGlobalShortcutsInterface::Activated, this,
        &PortalGlobalShortcut::activated);
    m_portalOwner = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_portalOwner, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalGlobalShortcut::portalOwnerChanged);
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    unregister();
}

bool PortalGlobalShortcut::registerKey(QKeyCombination keys)
{
    unregister();
    if (!m_portal) {
        qCWarning(lcDesktop) << "No session bus for the global shortcuts portal:" << m_bus.lastError().message();
        return false;
    }
    m_wanted = keys;
    start(keys);
    return false;
}

void PortalGlobalShortcut::start(QKeyCombination keys)
{
    stop();
    ++m_attempt;
    const QString description = KitBundleToken::text("Open or close quick add",
        "The quick add shortcut's name in the desktop's keyboard settings, where the user can change its keys.");
    m_shortcuts = { PortalShortcut { QString::fromLatin1(shortcutId),
        { { QStringLiteral("description"), description },
            { QStringLiteral("preferred_trigger"), PortalShortcut::trigger(keys) } } } };

    const QString requestToken = nextToken();
    const QString sessionToken = nextToken();
    followSession(handlePath("session", sessionToken));
    const QVariantMap options { { QStringLiteral("handle_token"), requestToken },
        { QStringLiteral("session_handle_token"), sessionToken },
        { QStringLiteral("shortcuts"), QVariant::fromValue(m_shortcuts) } };
    m_step = Step::creating;
    listenTo(handlePath("request", requestToken));
    qCDebug(lcDesktop) << "Asking the portal for the quick-add shortcut" << PortalShortcut::trigger(keys);
    expectRequest(QStringLiteral("CreateSession"), m_portal->CreateSession(options));
}

void PortalGlobalShortcut::unregister()
{
    m_wanted.reset();
    stop();
}

void PortalGlobalShortcut::stop()
{
    ++m_attempt;
    m_request.reset();
    if (m_session) {
        // Also while the session is still being made: its path was chosen by us, and a late
        // session would otherwise live on with the shortcut bound.
        if (m_step != Step::none)
            m_session->Close();
        m_session.reset();
    }
    m_step = Step::none;
}

QString PortalGlobalShortcut::nextToken()
{
    static quint64 count = 0;
    return QStringLiteral("quillmoor%1").arg(++count);
}

QString PortalGlobalShortcut::handlePath(const char* kind, const QString& token) const
{
    // The sender part is the client's unique name without its colon, dots made underscores.
    const QString sender = m_bus.baseService().mid(1).replace(u'.', u'_');
    return portalPath + u'/' + QLatin1String(kind) + u'/' + sender + u'/' + token;
}

void PortalGlobalShortcut::listenTo(const QString& path)
{
    m_request = std::make_unique<OrgFreedesktopPortalRequestInterface>(m_service, path, m_bus);
    connect(
        m_request.get(), &OrgFreedesktopPortalRequestInterface::Response, this, &PortalGlobalShortcut::requestAnswered);
}

void PortalGlobalShortcut::followSession(const QString& path)
{
    m_session = std::make_unique<OrgFreedesktopPortalSessionInterface>(m_service, path, m_bus);
    connect(m_session.get(), &OrgFreedesktopPortalSessionInterface::Closed, this, &PortalGlobalShortcut::sessionClosed);
}

void PortalGlobalShortcut::expectRequest(const QString& method, const QDBusPendingReply<QDBusObjectPath>& call)
{
    const quint64 attempt = m_attempt;
    const QString predicted = m_request ? m_request->path() : QString();
    DBusReplies::whenAnswered(
        call, this, [this, attempt, method, predicted](const QDBusPendingReply<QDBusObjectPath>& reply) {
            if (attempt != m_attempt)
                return;
            if (reply.isError()) {
                fail(method + QStringLiteral(" failed: ") + reply.error().name() + QStringLiteral(": ")
                    + reply.error().message());
                return;
            }
            // Portals older than the handle_token convention choose the request's path themselves.
            // Only while that request is still awaited: its answer may have come before this reply.
            const QString path = reply.value().path();
            if (m_request && m_request->path() == predicted && path != predicted)
                listenTo(path);
        });
}

void PortalGlobalShortcut::requestAnswered(uint response, const QVariantMap& results)
{
    m_request.reset();
    if (response != 0) {
        // 1: the user declined; 2: the portal failed.
        const QLatin1String step(m_step == Step::creating ? "CreateSession" : "BindShortcuts");
        fail(QStringLiteral("the portal answered %1 to %2").arg(response).arg(step));
        return;
    }
    if (m_step == Step::creating) {
        const QString session = handleIn(results.value(QStringLiteral("session_handle")));
        if (session.isEmpty()) {
            fail(QStringLiteral("CreateSession gave no session handle"));
            return;
        }
        bind(session);
        return;
    }
    if (m_step != Step::binding)
        return;
    const PortalShortcutList bound = shortcutsIn(results.value(QStringLiteral("shortcuts")));
    const bool ours = std::any_of(bound.cbegin(), bound.cend(),
        [](const PortalShortcut& shortcut) { return shortcut.id == QLatin1String(shortcutId); });
    if (!ours) {
        // A portal that lists the interface without the means to bind answers with no shortcut.
        fail(QStringLiteral("BindShortcuts bound no shortcut"));
        return;
    }
    m_step = Step::bound;
    qCDebug(lcDesktop) << "The portal bound the quick-add shortcut";
    report();
}

void PortalGlobalShortcut::bind(const QString& sessionPath)
{
    if (!m_session || m_session->path() != sessionPath)
        followSession(sessionPath);
    m_step = Step::binding;
    const QString requestToken = nextToken();
    listenTo(handlePath("request", requestToken));
    const QVariantMap options { { QStringLiteral("handle_token"), requestToken } };
    expectRequest(QStringLiteral("BindShortcuts"),
        m_portal->BindShortcuts(QDBusObjectPath(sessionPath), m_shortcuts, QString(), options));
}

void PortalGlobalShortcut::activated(const QDBusObjectPath& session, const QString& shortcut)
{
    if (m_step != Step::bound || !m_session || session.path() != m_session->path()
        || shortcut != QLatin1String(shortcutId))
        return;
    Q_EMIT pressed();
}

void PortalGlobalShortcut::sessionClosed()
{
    if (m_step == Step::none)
        return;
    qCWarning(lcDesktop) << "The portal closed the quick-add shortcut's session";
    // Already closed: nothing is left to close on our side.
    m_session.reset();
    stop();
    report();
}

void PortalGlobalShortcut::portalOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner)
{
    if (!oldOwner.isEmpty() && m_step != Step::none) {
        qCWarning(lcDesktop) << "The global shortcuts portal left the bus; the quick-add shortcut is gone until it"
                                " comes back";
        // The session went with the portal's process; a new owner would not know it.
        m_session.reset();
        stop();
        report();
    }
    if (!newOwner.isEmpty() && m_wanted && m_step == Step::none) {
        qCInfo(lcDesktop) << "The global shortcuts portal is on the bus again; asking it for the quick-add shortcut";
        start(*m_wanted);
    }
}

void PortalGlobalShortcut::fail(const QString& reason)
{
    qCWarning(lcDesktop) << "The global shortcuts portal did not bind the quick-add shortcut:" << reason;
    stop();
    report();
}

void PortalGlobalShortcut::report()
{
    Q_EMIT registrationChanged(isRegistered());
}

} // namespace quillmoor
