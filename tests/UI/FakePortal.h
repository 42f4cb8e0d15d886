#pragma once

#include "support/FakeBusService.h"

#include <QDBusContext>
#include <QDBusVariant>
#include <QMap>
#include <QPair>

namespace quillmoor::test {

// A stand-in for the desktop portal's settings: Read answers from `values` (wrapped twice, as the
// real portal does) or with the portal's not-found error; `change` stores a value and reports it.
class FakePortal : public FakeBusService, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.portal.Settings");

    FakePortal()
        : FakeBusService(QStringLiteral("Portal"), QStringLiteral("/org/freedesktop/portal/desktop"))
    {
        publish();
    }

    QMap<QPair<QString, QString>, QVariant> values;
    int reads = 0;

    void change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        values[{ nameSpace, key }] = value;
        sendSignal(interfaceName, QStringLiteral("SettingChanged"), changeArguments(nameSpace, key, value));
    }

    static QVariantList changeArguments(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        return { nameSpace, key, QVariant::fromValue(QDBusVariant(value)) };
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        ++reads;
        const auto found = values.constFind({ nameSpace, key });
        if (found == values.constEnd()) {
            sendErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

} // namespace quillmoor::test
