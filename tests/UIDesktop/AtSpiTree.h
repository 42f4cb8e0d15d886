#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillmoor::test {

// One element of an application's accessibility tree as a screen reader reads it over AT-SPI.
struct AtSpiNode {
    QString role; // the role's name ("push button", "frame")
    QString name;
    bool showing = false;
    bool visible = false; // not hidden (an element scrolled out of sight is visible, not showing)
    bool focused = false;
    QRect extents; // on the screen
    QList<AtSpiNode> children;

    // The first element of the tree, this one included, for which `matches` holds; none without one.
    const AtSpiNode* find(const std::function<bool(const AtSpiNode&)>& matches) const;
    // The tree as indented lines, "role "name"" and its states, for failure messages.
    QString dump(int depth = 0) const;
};

// The session's accessibility bus, which its launcher starts when asked for it, read as a screen
// reader reads it: from the registry's list of applications down through each element's children.
class AtSpiBus {
public:
    // Connects to the bus; none (and `why` says why) without a launcher on the session bus.
    static std::optional<AtSpiBus> connect(QString* why = nullptr);

    // The tree of the application that process `pid` serves, `depth` levels deep; none while the
    // registry lists no application of that process.
    std::optional<AtSpiNode> application(qint64 pid, int depth = 30) const;
    // The same for this process, whose tree its own event loop serves: read on another thread
    // while this one turns the loop.
    std::optional<AtSpiNode> thisApplication(int depth = 30) const;

private:
    explicit AtSpiBus(QDBusConnection connection);

    AtSpiNode node(const QString& service, const QString& path, int depth) const;

    QDBusConnection m_connection;
};

} // namespace quillmoor::test
