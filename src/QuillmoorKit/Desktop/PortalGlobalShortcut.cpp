#include "Desktop/PortalGlobalShortcut.h"

#include "Core/KitBundleToken.h"
#include "Desktop/Logging.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace quillmoor {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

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
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    unregister();
}

bool PortalGlobalShortcut::registerKey(QKeyCombination keys)
{
    unregister();
    if (!m_bus.isConnected()) {
        qCWarning(lcDesktop) << "No session bus for the global shortcuts portal:" << m_bus.lastError().message();
        return false;
    }
    ++m_attempt;
    const QString description = KitBundleToken::text("Open or close quick add",
        "The quick add shortcut's name in the desktop's keyboard settings, where the user can change its keys.");
    m_shortcuts = { PortalShortcut { QString::fromLatin1(shortcutId),
        { { QStringLiteral("description"), description },
            { QStringLiteral("preferred_trigger"), PortalShortcut::trigger(keys) } } } };

    // Only the owner of the portal's name may activate the shortcut or close the session.
    m_signalsConnected = m_bus.connect(
        m_service, portalPath, shortcutsInterface, QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage)));
    if (!m_signalsConnected) {
        qCWarning(lcDesktop) << "Cannot hear the global shortcuts portal:" << m_bus.lastError().message();
        return false;
    }

    const QString requestToken = nextToken();
    const QString sessionToken = nextToken();
    m_sessionPath = handlePath("session", sessionToken);
    m_bus.connect(
        m_service, m_sessionPath, sessionInterface, QStringLiteral("Closed"), this, SLOT(sessionClosed(QVariantMap)));
    const QVariantMap options { { QStringLiteral("handle_token"), requestToken },
        { QStringLiteral("session_handle_token"), sessionToken },
        { QStringLiteral("shortcuts"), QVariant::fromValue(m_shortcuts) } };
    m_step = Step::creating;
    listenTo(handlePath("request", requestToken));
    qCDebug(lcDesktop) << "Asking the portal for the quick-add shortcut" << PortalShortcut::trigger(keys);
    callPortal(QStringLiteral("CreateSession"), { options });
    return false;
}

void PortalGlobalShortcut::unregister()
{
    ++m_attempt;
    stopListening();
    if (m_signalsConnected) {
        m_bus.disconnect(m_service, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
            SLOT(activated(QDBusMessage)));
        m_signalsConnected = false;
    }
    if (!m_sessionPath.isEmpty()) {
        m_bus.disconnect(m_service, m_sessionPath, sessionInterface, QStringLiteral("Closed"), this,
            SLOT(sessionClosed(QVariantMap)));
        // Also while the session is still being made: its path was chosen by us, and a late
        // session would otherwise live on with the shortcut bound.
        if (m_step != Step::none)
            m_bus.asyncCall(
                QDBusMessage::createMethodCall(m_service, m_sessionPath, sessionInterface, QStringLiteral("Close")));
        m_sessionPath.clear();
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
    stopListening();
    m_requestPath = path;
    m_bus.connect(m_service, m_requestPath, requestInterface, QStringLiteral("Response"), this,
        SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
}

void PortalGlobalShortcut::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(m_service, m_requestPath, requestInterface, QStringLiteral("Response"), this,
        SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    m_requestPath.clear();
}

void PortalGlobalShortcut::callPortal(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 attempt = m_attempt;
    const QString predicted = m_requestPath;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, attempt, method, predicted](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (attempt != m_attempt)
                return;
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (reply.isError()) {
                fail(method + QStringLiteral(" failed: ") + reply.error().name() + QStringLiteral(": ")
                    + reply.error().message());
                return;
            }
            // Portals older than the handle_token convention choose the request's path themselves.
            // Only while that request is still awaited: its answer may have come before this reply.
            const QString path = reply.value().path();
            if (m_requestPath == predicted && path != predicted)
                listenTo(path);
        });
}

void PortalGlobalShortcut::requestAnswered(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    if (message.path() != m_requestPath)
        return;
    stopListening();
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
    if (sessionPath != m_sessionPath) {
        m_bus.disconnect(m_service, m_sessionPath, sessionInterface, QStringLiteral("Closed"), this,
            SLOT(sessionClosed(QVariantMap)));
        m_sessionPath = sessionPath;
        m_bus.connect(m_service, m_sessionPath, sessionInterface, QStringLiteral("Closed"), this,
            SLOT(sessionClosed(QVariantMap)));
    }
    m_step = Step::binding;
    const QString requestToken = nextToken();
    listenTo(handlePath("request", requestToken));
    const QVariantMap options { { QStringLiteral("handle_token"), requestToken } };
    callPortal(QStringLiteral("BindShortcuts"),
        { QVariant::fromValue(QDBusObjectPath(m_sessionPath)), QVariant::fromValue(m_shortcuts), QString(), options });
}

void PortalGlobalShortcut::activated(const QDBusMessage& message)
{
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options), read from the
    // message: a typed slot would not connect before Qt's D-Bus types are first used.
    const QVariantList arguments = message.arguments();
    if (m_step != Step::bound || arguments.size() < 2)
        return;
    const QString session = handleIn(arguments.at(0));
    if (session != m_sessionPath || arguments.at(1).toString() != QLatin1String(shortcutId))
        return;
    Q_EMIT pressed();
}

void PortalGlobalShortcut::sessionClosed(const QVariantMap&)
{
    if (m_step == Step::none)
        return;
    qCWarning(lcDesktop) << "The portal closed the quick-add shortcut's session";
    // Already closed: nothing is left to close on our side.
    m_bus.disconnect(
        m_service, m_sessionPath, sessionInterface, QStringLiteral("Closed"), this, SLOT(sessionClosed(QVariantMap)));
    m_sessionPath.clear();
    unregister();
    report();
}

void PortalGlobalShortcut::fail(const QString& reason)
{
    qCWarning(lcDesktop) << "The global shortcuts portal did not bind the quick-add shortcut:" << reason;
    unregister();
    report();
}

void PortalGlobalShortcut::report()
{
    Q_EMIT registrationChanged(isRegistered());
}

} // namespace quillmoor
