/*
 * Two fake D-Bus services that report idle time: Mutter's idle monitor and the freedesktop
 * ScreenSaver interface. Each slot first counts the call and then answers with the public idleMs
 * or, while broken is set, with an error. Tests set idleMs and broken directly and read calls to
 * see how often the code under test asked.
 */
#pragma once

#include "support/FakeBusService.h"

#include <QDBusContext>

namespace quillmoor::test {

// Stand-ins for the desktop services that tell the idle time. Each answers with `idleMs`, or with
// an error while `broken`, and counts the calls.
class FakeMutterIdleMonitor : public FakeBusService, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")

public:
    FakeMutterIdleMonitor()
        : FakeBusService(QStringLiteral("MutterIdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"))
    {
        // Called in the body, so idleMs, broken and calls already hold their defaults when the
        // object is published.
        publish();
    }

    quint64 idleMs = 0;
    bool broken = false;
    int calls = 0;

public Q_SLOTS:
    qulonglong GetIdletime()
    {
        ++calls;
        // sendErrorReply makes Qt send the error and ignore the returned idleMs, so the caller
        // sees a failure; the failed call still counts in calls.
        if (broken)
            sendErrorReply(QDBusError::Failed, QStringLiteral("no idle monitor"));
        return idleMs;
    }
};

class FakeScreenSaver : public FakeBusService, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    FakeScreenSaver()
        : FakeBusService(QStringLiteral("ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"))
    {
        publish();
    }

    // Typed uint, not quint64 as in the Mutter monitor, so the slot's D-Bus answer is the 32-bit
    // integer that GetSessionIdleTime returns.
    uint idleMs = 0;
    bool broken = false;
    int calls = 0;

public Q_SLOTS:
    uint GetSessionIdleTime()
    {
        ++calls;
        if (broken)
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("not supported"));
        return idleMs;
    }
};

} // namespace quillmoor::test
