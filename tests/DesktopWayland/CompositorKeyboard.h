#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>

#include <initializer_list>
#include <iterator>

namespace quillmoor::test {

// A keyboard of the headless compositor: keys sent through mutter's RemoteDesktop service on the
// session bus enter the compositor as a user's keys do, and go where it has put the keyboard focus.
// Make it before the windows that are to get keys: clients learn of the new keyboard a moment later.
class CompositorKeyboard {
public:
    static constexpr quint32 escape = 0xff1b;
    static constexpr quint32 shift = 0xffe1;
    static constexpr quint32 control = 0xffe3;
    static constexpr quint32 alt = 0xffe9;
    static constexpr quint32 space = 0x20;

    CompositorKeyboard()
    {
        const QDBusMessage created = call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession"), {});
        if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
            m_error = created.errorMessage();
            return;
        }
        m_session = created.arguments().constFirst().value<QDBusObjectPath>().path();
        const QDBusMessage started = sessionCall(QStringLiteral("Start"), {});
        if (started.type() != QDBusMessage::ReplyMessage) {
            m_error = started.errorMessage();
            return;
        }
        // The compositor adds its keyboard to the seat at the first key, which goes nowhere: a
        // Shift, before the clients have a keyboard to be given keys.
        if (!key(shift))
            m_error = QStringLiteral("the compositor took no key");
    }
    ~CompositorKeyboard()
    {
        if (!m_session.isEmpty())
            sessionCall(QStringLiteral("Stop"), {});
    }
    CompositorKeyboard(const CompositorKeyboard&) = delete;
    CompositorKeyboard& operator=(const CompositorKeyboard&) = delete;

    bool isReady() const { return !m_session.isEmpty() && m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // Presses and releases the key of `keySymbol` (an X key symbol).
    bool key(quint32 keySymbol) { return press(keySymbol, true) && press(keySymbol, false); }

    // Presses the key of `keySymbol` with the modifier keys `modifiers` held down, as a shortcut.
    bool chord(std::initializer_list<quint32> modifiers, quint32 keySymbol)
    {
        bool sent = true;
        for (const quint32 modifier : modifiers)
            sent = sent && press(modifier, true);
        sent = sent && key(keySymbol);
        // Released whatever happened, so that no modifier stays down for the next keys.
        for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier)
            sent = press(*modifier, false) && sent;
        return sent;
    }

    // Types plain ASCII letters and digits (their key symbols are their codes).
    bool type(const QString& text)
    {
        for (const QChar c : text) {
            if (!key(c.unicode()))
                return false;
        }
        return true;
    }

private:
    bool press(quint32 keySymbol, bool down)
    {
        return sessionCall(QStringLiteral("NotifyKeyboardKeysym"), { keySymbol, down }).type()
            == QDBusMessage::ReplyMessage;
    }

    static QDBusMessage call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    }
    QDBusMessage sessionCall(const QString& method, const QVariantList& arguments) const
    {
        return call(m_session, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method, arguments);
    }

    QString m_session;
    QString m_error;
};

} // namespace quillmoor::test
