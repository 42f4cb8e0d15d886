#pragma once

#include "App/AppModel.h"
#include "App/RecordingNotifier.h"
#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "Core/PairOption.h"
#include "Core/ParseContext.h"
#include "support/ModelServices.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QMetaEnum>

#include <ostream>

namespace quillmoor {

inline void PrintTo(AppModel::Phase phase, std::ostream* out)
{
    *out << QMetaEnum::fromType<AppModel::Phase>().valueToKey(int(phase));
}

} // namespace quillmoor

namespace quillmoor::test {

// An entry of `day` for the project and task pair, created at `createdAt`; running when
// `runningSince` is set.
inline LocalEntry entry(const QString& key, qint64 id, const QString& day, qint64 projectId, qint64 taskId,
    const QDateTime& createdAt, qint64 seconds = 1800, std::optional<QDateTime> runningSince = std::nullopt)
{
    LocalEntry e;
    e.key = key;
    e.id = id;
    e.spentDate = day;
    e.projectId = projectId;
    e.projectName = QStringLiteral("Project %1").arg(projectId);
    e.clientId = projectId / 10;
    e.clientName = QStringLiteral("Client %1").arg(projectId / 10);
    e.taskId = taskId;
    e.taskName = QStringLiteral("Task %1").arg(taskId);
    e.seconds = seconds;
    e.runningSince = runningSince;
    e.segmentStart = runningSince;
    e.createdAt = createdAt;
    return e;
}

// A project of the catalog; its client's id is the project's id divided by ten, as `entry` has it.
inline CatalogProject project(qint64 id, const QString& name, const QString& client, QList<CatalogTask> tasks)
{
    return CatalogProject { id, name, std::nullopt, id / 10, client, std::move(tasks) };
}

// An active task of the catalog.
inline CatalogTask task(qint64 id, const QString& name)
{
    return CatalogTask { id, name, true };
}

// A model on stand-in services; the saved state and the stored credentials are set before it is made.
class ModelTest : public ::testing::Test {
protected:
    // Requests wait for an answer that never comes unless a test releases them.
    ModelTest() { m_services.transport->setHolding(true); }

    AppModel& makeModel(bool systemIntegration = true)
    {
        m_model = std::make_unique<AppModel>(m_services.dependencies(systemIntegration), m_notifier);
        return *m_model;
    }

    void saveState(PersistedState state) { m_services.state = std::make_shared<MemoryStateStore>(std::move(state)); }
    void storeCredentials(const Credentials& credentials)
    {
        m_services.tokens = std::make_shared<InMemoryTokenStore>(credentials);
    }

    // Starts the model and waits until the launch has decided the phase.
    void launch()
    {
        m_model->start();
        ASSERT_TRUE(waitUntil([&] { return m_model->phase() != AppModel::Phase::Loading; }));
    }

    QDateTime now() const { return m_services.clock.now(); }

    // Runs what the model left for the end of the current turn of the event loop, its save among it,
    // as the event loop does once the step in progress returns. Nothing posted to others runs.
    void endTurn() const { QCoreApplication::sendPostedEvents(m_model.get(), QEvent::MetaCall); }

    // At the end of the turn, the last saved state holds exactly the model's entries and queue.
    ::testing::AssertionResult savedAsShown() const
    {
        endTurn();
        const std::optional<PersistedState>& stored = m_services.state->stored();
        if (!stored)
            return ::testing::AssertionFailure() << "nothing saved";
        if (stored->entries != m_model->entries())
            return ::testing::AssertionFailure() << "saved entries differ";
        if (stored->queue != m_model->outbox())
            return ::testing::AssertionFailure() << "saved queue differs";
        return ::testing::AssertionSuccess();
    }

    ModelServices m_services;
    std::shared_ptr<RecordingNotifier> m_notifier = std::make_shared<RecordingNotifier>();
    std::unique_ptr<AppModel> m_model;
};

} // namespace quillmoor::test
