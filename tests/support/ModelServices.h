#pragma once

#include "App/AppDependencies.h"
#include "FakeIdleTime.h"
#include "FakeReachability.h"
#include "FakeSleepEvents.h"
#include "FakeTransport.h"
#include "ManualScheduler.h"
#include "MemoryStateStore.h"
#include "Net/Credentials.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/MemoryClientIdStore.h"
#include "TestClock.h"

#include <QList>
#include <QTimeZone>
#include <QUrl>

#include <memory>

namespace quillmoor::test {

// Stand-ins for every outside service of the app model, and the dependencies that hand them to
// it. Keep this object alive as long as the model.
struct ModelServices {
    TestClock clock;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<InMemoryTokenStore> tokens = std::make_shared<InMemoryTokenStore>();
    std::shared_ptr<MemoryStateStore> state = std::make_shared<MemoryStateStore>();
    std::shared_ptr<MemoryClientIdStore> clientIds = std::make_shared<MemoryClientIdStore>();
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
    std::shared_ptr<FakeIdleTime> idleTime = std::make_shared<FakeIdleTime>();
    std::shared_ptr<FakeSleepEvents> sleepEvents = std::make_shared<FakeSleepEvents>();
    // Every address the model asked the desktop to open.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();

    // A day in Berlin: 2025-11-19 09:00 UTC is 10:00 there.
    static QTimeZone timeZone() { return QTimeZone(QByteArrayLiteral("Europe/Berlin")); }

    AppDependencies dependencies(bool systemIntegration = true) const
    {
        AppDependencies d;
        d.config = OAuthConfig::production();
        d.webAppURL = AppDependencies::defaultWebAppURL();
        d.transport = transport;
        d.tokenStore = tokens;
        d.stateStore = state;
        d.clientIdStore = clientIds;
        d.clock = clock.clock();
        d.timeZone = timeZone();
        d.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        d.systemIntegration = systemIntegration;
        d.scheduler = scheduler;
        d.openURL = [opened = opened](const QUrl& url) {
            opened->append(url);
            return true;
        };
        d.reachability = reachability;
        d.idleTime = idleTime;
        d.sleepEvents = sleepEvents;
        return d;
    }

    // Credentials as a sign-in leaves them, valid for a day, with the given scopes.
    Credentials credentials(QStringList scope = { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write"),
                                QStringLiteral("offline_access") }) const
    {
        return Credentials { QStringLiteral("access-1"), QStringLiteral("refresh-1"), clock.now().addDays(1),
            std::move(scope), QStringLiteral("client-1") };
    }
};

} // namespace quillmoor::test
