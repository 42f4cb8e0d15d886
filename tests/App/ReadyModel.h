#pragma once

#include "ModelFixtures.h"
#include "Net/TimeEntryDTO.h"

#include <QCoreApplication>

namespace quillmoor::test {

// A signed-in model on stand-in services, holding a small catalog and the entries a test gives it,
// without the desktop services (banners stay, no idle monitor, no timed refresh). Every request
// waits in the fake transport: the launch's refresh is never answered, so the entries stay as the
// test made them, and the sync engine's writes wait until the test answers them.
class ReadyModelTest : public ModelTest {
protected:
    static const inline QString today = QStringLiteral("2025-11-19"); // of the test clock in Berlin
    static const inline QString yesterday = QStringLiteral("2025-11-18");

    // Acme's Logo and Website, Beta's Logo (so "logo" alone is ambiguous) and a project without tasks' twin.
    static Catalog catalog()
    {
        Catalog c;
        c.projects = {
            CatalogProject { 10, QStringLiteral("Logo"), std::nullopt, 1, QStringLiteral("Acme"),
                { CatalogTask { 100, QStringLiteral("Design review"), true } } },
            CatalogProject { 20, QStringLiteral("Website"), std::nullopt, 1, QStringLiteral("Acme"),
                { CatalogTask { 200, QStringLiteral("UX audit"), true } } },
            CatalogProject { 40, QStringLiteral("Logo"), std::nullopt, 4, QStringLiteral("Beta"),
                { CatalogTask { 400, QStringLiteral("Design review"), true } } },
        };
        return c;
    }

    static PairOption acmeLogo()
    {
        return PairOption { 10, 100, QStringLiteral("Logo"), QStringLiteral("Acme"), QStringLiteral("Design review") };
    }

    AppModel& ready(QList<LocalEntry> entries = {}, bool canWrite = true, QList<Op> queue = {})
    {
        PersistedState state;
        state.catalog = catalog();
        state.entries = std::move(entries);
        state.queue = std::move(queue);
        saveState(state);
        storeCredentials(canWrite
                ? m_services.credentials()
                : m_services.credentials({ QStringLiteral("quillmoor:read"), QStringLiteral("offline_access") }));
        AppModel& model = makeModel(false);
        launch();
        letSyncRun();
        return model;
    }

    // Signed in like ready(), with `store` in place of the memory store.
    AppModel& readyOn(std::shared_ptr<StateStore> store)
    {
        storeCredentials(m_services.credentials());
        AppDependencies d = m_services.dependencies(false);
        d.stateStore = std::move(store);
        m_model = std::make_unique<AppModel>(d, m_notifier);
        launch();
        letSyncRun();
        return *m_model;
    }

    // Runs what the event loop has waiting (the sync engine's drain up to its held requests).
    static void letSyncRun() { pump(std::chrono::milliseconds(20)); }

    // The requests that change something on the server, in the order sent.
    QList<HTTPRequest> writes() const
    {
        QList<HTTPRequest> result;
        for (const HTTPRequest& request : m_services.transport->requests()) {
            if (isWrite(request))
                result.append(request);
        }
        return result;
    }

    static bool isWrite(const HTTPRequest& request)
    {
        return request.method != "GET" && request.url.path().startsWith(u"/v2/");
    }

    qsizetype heldWrites() const
    {
        const QList<HTTPRequest> held = m_services.transport->heldRequests();
        return std::count_if(held.cbegin(), held.cend(), &ReadyModelTest::isWrite);
    }

    // Lets the oldest write on its way have `outcome`; the refresh's reads stay where they are.
    void answerWrite(FakeTransport::Outcome outcome)
    {
        if (const auto* failure = std::get_if<std::exception_ptr>(&outcome))
            m_services.transport->enqueueFailure(*failure);
        else
            m_services.transport->enqueue(std::get<HTTPResponse>(std::move(outcome)));
        m_services.transport->releaseFirst(&ReadyModelTest::isWrite);
    }

    // The server creates `entry` (on its way) as `serverId`, then answers the delete that follows.
    void createThenDelete(const LocalEntry& entry, qint64 serverId)
    {
        answerWrite(created(entry, serverId));
        ASSERT_TRUE(waitUntil([&] { return heldWrites() == 1; }));
        answerWrite(FakeTransport::json(200, "{}"));
        ASSERT_TRUE(waitUntil([&] { return m_model->outbox().isEmpty(); }));
    }

    static QString described(const HTTPRequest& request)
    {
        return QString::fromLatin1(request.method) + u' ' + request.url.path();
    }

    QStringList describedWrites() const
    {
        QStringList result;
        for (const HTTPRequest& request : writes())
            result.append(described(request));
        return result;
    }

    // What the server answers a create of `entry`: the same entry under `serverId`.
    static HTTPResponse created(const LocalEntry& entry, qint64 serverId)
    {
        TimeEntryDTO dto;
        dto.id = serverId;
        dto.spentDate = entry.spentDate;
        dto.project = { entry.projectId, entry.projectName };
        dto.client = { entry.clientId, entry.clientName };
        dto.task = { entry.taskId, entry.taskName };
        dto.hours = double(entry.seconds) / 3600.0;
        dto.isRunning = entry.isRunning();
        dto.timerStartedAt = entry.segmentStart;
        if (!entry.notes.isEmpty())
            dto.notes = entry.notes;
        dto.createdAt = entry.createdAt;
        return FakeTransport::json(201, dto.toJson());
    }

    static QList<OpAction> actions(const QList<Op>& queue)
    {
        QList<OpAction> result;
        for (const Op& op : queue)
            result.append(op.action);
        return result;
    }

    static QList<qint64> entryIds(const QList<Op>& queue)
    {
        QList<qint64> result;
        for (const Op& op : queue)
            result.append(op.entryId);
        return result;
    }

    QDateTime at(int hour, int minute = 0) const
    {
        return QDateTime(QDate(2025, 11, 19), QTime(hour, minute), ModelServices::timeZone()).toUTC();
    }
};

} // namespace quillmoor::test
