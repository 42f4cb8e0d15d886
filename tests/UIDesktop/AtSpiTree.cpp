/*
 * Reads an application's accessibility tree over AT-SPI, the way a screen reader would. `connect`
 * asks the session bus's `org.a11y.Bus` for the accessibility bus address and opens its own
 * connection there. `application` walks the registry's children and picks the first whose bus name
 * belongs to the given process; `node` then reads that element's name, role, state bits and screen
 * extents, and recurses into its children down to the requested depth. `thisApplication` runs the
 * same walk on a worker thread while the caller keeps its event loop turning. `find` and `dump`
 * walk the finished tree depth first.
 */
#include "AtSpiTree.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>
#include <QUuid>

#include <memory>

namespace {

// An element as AT-SPI refers to it: the bus name of its application and its object path.
struct ObjectRef {
    QString service;
    QDBusObjectPath path;
};

// Writes the D-Bus struct `(so)`: the service string first, then the object path. The reader below
// must use the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const ObjectRef& ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

// Reads one `(so)` element of a `GetChildren` reply, in the order the writer above uses.
const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectRef& ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets `QDBusReply<QList<ObjectRef>>` carry this type. `connect` must register it with
// `qDBusRegisterMetaType` before any reply is decoded.
Q_DECLARE_METATYPE(ObjectRef)

namespace quillmoor::test {

namespace {

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's numbers of the states read here (AtspiStateType).
constexpr int focusedState = 12;
constexpr int showingState = 25;
constexpr int visibleState = 30;
// AtspiCoordType: relative to the screen.
constexpr uint screenCoordinates = 0;

// Every call blocks for at most 5000 ms. A timeout or a D-Bus error comes back as an error
// message, which `QDBusReply` reports as invalid.
QDBusMessage call(const QDBusConnection& connection, const QString& service, const QString& path,
    const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return connection.call(message, QDBus::Block, 5000);
}

// A failed or malformed reply gives an empty list, so an element whose query failed looks the same
// as a leaf.
QList<ObjectRef> children(const QDBusConnection& connection, const QString& service, const QString& path)
{
    const QDBusReply<QList<ObjectRef>> reply
        = call(connection, service, path, accessible, QStringLiteral("GetChildren"));
    return reply.isValid() ? reply.value() : QList<ObjectRef> {};
}

// The state set is a list of 32-bit words. For example, state 25 is bit 25 of word 0, and state 30
// is bit 30 of word 0. A word past the end of the list reads as unset instead of being indexed.
bool hasState(const QList<uint>& states, int state)
{
    const auto word = static_cast<qsizetype>(state / 32);
    return word < states.size() && (states[word] & (1u << (state % 32))) != 0;
}

} // namespace

// Pre-order search: this node is tested first, then each child's whole subtree in turn. The
// returned pointer points into this tree and is valid only while the tree is unchanged.
const AtSpiNode* AtSpiNode::find(const std::function<bool(const AtSpiNode&)>& matches) const
{
    if (matches(*this))
        return this;
    for (const AtSpiNode& child : children) {
        if (const AtSpiNode* found = child.find(matches))
            return found;
    }
    return nullptr;
}

QString AtSpiNode::dump(int depth) const
{
    // Indents two spaces per level. For example, at depth 2 a push button named OK starts with
    // four spaces, then `push button "OK"`.
    QString line = QString(depth * 2, u' ') + role + QStringLiteral(" \"") + name + u'"';
    if (showing)
        line += QStringLiteral(" showing");
    // A node whose `GetState` failed keeps `visible == false`, so it is printed as hidden.
    if (!visible)
        line += QStringLiteral(" hidden");
    if (focused)
        line += QStringLiteral(" focused");
    // Only the size is printed; the position of the extents is left out.
    line += QStringLiteral(" %1×%2").arg(extents.width()).arg(extents.height());
    line += u'\n';
    for (const AtSpiNode& child : children)
        line += child.dump(depth + 1);
    return line;
}

AtSpiBus::AtSpiBus(QDBusConnection connection)
    : m_connection(std::move(connection))
{
}

std::optional<AtSpiBus> AtSpiBus::connect(QString* why)
{
    qDBusRegisterMetaType<ObjectRef>();
    qDBusRegisterMetaType<QList<ObjectRef>>();
    const QDBusReply<QString> address = call(QDBusConnection::sessionBus(), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!address.isValid()) {
        if (why)
            *why = address.error().message();
        return std::nullopt;
    }
    // A fresh UUID in the connection name makes each `connect` open a new connection.
    // `connectToBus` returns an existing connection that has the same name.
    QDBusConnection connection = QDBusConnection::connectToBus(
        address.value(), QStringLiteral("atspi-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!connection.isConnected()) {
        if (why)
            *why = connection.lastError().message();
        return std::nullopt;
    }
    return AtSpiBus(connection);
}

std::optional<AtSpiNode> AtSpiBus::application(qint64 pid, int depth) const
{
    // The registry root's children are the applications. Each one's bus name is resolved to a
    // process ID through the bus daemon; the first match wins, and any application whose lookup
    // fails is skipped.
    for (const ObjectRef& app : children(m_connection, QStringLiteral("org.a11y.atspi.Registry"), rootPath)) {
        const QDBusReply<uint> owner = m_connection.interface()->servicePid(app.service);
        if (owner.isValid() && owner.value() == pid)
            return node(app.service, app.path.path(), depth);
    }
    return std::nullopt;
}

std::optional<AtSpiNode> AtSpiBus::thisApplication(int depth) const
{
    std::optional<AtSpiNode> tree;
    // This process's own tree is answered by its event loop. Blocking calls made from this thread
    // would stall that loop and time out, so the walk runs on `reader` instead.
    std::unique_ptr<QThread> reader(
        QThread::create([&] { tree = application(QCoreApplication::applicationPid(), depth); }));
    reader->start();
    // Waits in 5 ms slices and processes events in between. Only the worker writes `tree`, and it
    // is read only after `wait` reports that the thread has finished.
    while (!reader->wait(QDeadlineTimer(5)))
        QCoreApplication::processEvents();
    return tree;
}

// Each property is read on its own. A failed read leaves its default: an empty string, false, or a
// null `QRect`.
AtSpiNode AtSpiBus::node(const QString& service, const QString& path, int depth) const
{
    AtSpiNode out;
    const QDBusReply<QDBusVariant> name
        = call(m_connection, service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            { accessible, QStringLiteral("Name") });
    if (name.isValid())
        out.name = name.value().variant().toString();
    const QDBusReply<QString> role = call(m_connection, service, path, accessible, QStringLiteral("GetRoleName"));
    if (role.isValid())
        out.role = role.value();
    const QDBusReply<QList<uint>> states = call(m_connection, service, path, accessible, QStringLiteral("GetState"));
    if (states.isValid()) {
        out.showing = hasState(states.value(), showingState);
        out.visible = hasState(states.value(), visibleState);
        out.focused = hasState(states.value(), focusedState);
    }
    const QDBusMessage extents = call(m_connection, service, path, QStringLiteral("org.a11y.atspi.Component"),
        QStringLiteral("GetExtents"), { QVariant::fromValue(screenCoordinates) });
    // The extents arrive as one struct of four ints: x, y, width, height. Elements without the
    // Component interface get an error reply here and keep a null rect.
    if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
        const QDBusArgument rect = extents.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        rect.beginStructure();
        rect >> x >> y >> width >> height;
        rect.endStructure();
        out.extents = QRect(x, y, width, height);
    }
    // `depth` counts the levels still to read. Depth 0 reads this element alone; depth 1 also
    // reads its direct children, each at depth 0.
    if (depth > 0) {
        for (const ObjectRef& child : children(m_connection, service, path))
            out.children.append(node(child.service, child.path.path(), depth - 1));
    }
    return out;
}

} // namespace quillmoor::test
