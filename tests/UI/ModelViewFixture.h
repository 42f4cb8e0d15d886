#pragma once

#include "App/AppModel.h"
#include "App/RecordingNotifier.h"
#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "ThemeFixture.h"
#include "support/ModelServices.h"
#include "support/WaitUntil.h"

#include <QDateTime>

#include <memory>

namespace quillmoor::test {

// A fixture for views of the app model: a model on stand-in services whose saved state and
// stored credentials a test sets before launching it; requests wait until the test releases them.
class ModelViewTest : public ThemeTest {
protected:
    ModelViewTest() { m_services.transport->setHolding(true); }

    void saveState(PersistedState state) { m_services.state = std::make_shared<MemoryStateStore>(std::move(state)); }
    void storeCredentials(const Credentials& credentials) { m_services.tokens = std::make_shared<InMemoryTokenStore>(credentials); }

    // Makes the model and waits until its launch has decided between signed out and ready.
    AppModel& launch()
    {
        m_model = std::make_unique<AppModel>(m_services.dependencies(false), std::make_shared<RecordingNotifier>());
        m_model->start();
        EXPECT_TRUE(waitUntil([&] { return m_model->phase() != AppModel::Phase::Loading; }));
        return *m_model;
    }

    // Signed in (with the write scope unless `scope` says otherwise) on `state`.
    AppModel& launchReady(PersistedState state = {}, QStringList scope = {QStringLiteral("quillmoor:read"),
                                                         QStringLiteral("quillmoor:write"), QStringLiteral("offline_access")})
    {
        saveState(std::move(state));
        storeCredentials(m_services.credentials(std::move(scope)));
        AppModel& model = launch();
        EXPECT_EQ(model.phase(), AppModel::Phase::Ready);
        return model;
    }

    QDateTime now() const { return m_services.clock.now(); }

    ModelServices m_services;
    std::unique_ptr<AppModel> m_model;
};

// A project with its tasks, as the catalog holds it.
inline CatalogProject project(qint64 id, const QString& name, qint64 clientId, const QString& clientName, QList<CatalogTask> tasks)
{
    return CatalogProject{id, name, std::nullopt, clientId, clientName, std::move(tasks)};
}

// A stopped entry of `day`, or a running one since `runningSince`.
inline LocalEntry entryOn(const QString& key, qint64 id, const QString& day, const CatalogProject& project, const CatalogTask& task,
    const QDateTime& createdAt, std::optional<QDateTime> runningSince = std::nullopt)
{
    LocalEntry e;
    e.key = key;
    e.id = id;
    e.spentDate = day;
    e.projectId = project.id;
    e.projectName = project.name;
    e.clientId = project.clientId;
    e.clientName = project.clientName;
    e.taskId = task.id;
    e.taskName = task.name;
    e.seconds = 1800;
    e.runningSince = runningSince;
    e.segmentStart = runningSince;
    e.createdAt = createdAt;
    return e;
}

} // namespace quillmoor::test
