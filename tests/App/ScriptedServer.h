#pragma once

#include "ModelFixtures.h"
#include "Net/TimeEntryDTO.h"
#include "support/FakeTransport.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quillmoor::test {

// A server entry named the way ModelFixtures' entry() names its projects, clients and tasks, so a
// local entry and the server's copy of it compare equal field by field.
inline TimeEntryDTO serverEntry(
    qint64 id, const QString& day, qint64 projectId, qint64 taskId, const QDateTime& createdAt, double hours = 0.5)
{
    TimeEntryDTO e;
    e.id = id;
    e.spentDate = day;
    e.project = { projectId, QStringLiteral("Project %1").arg(projectId) };
    e.client = { projectId / 10, QStringLiteral("Client %1").arg(projectId / 10) };
    e.task = { taskId, QStringLiteral("Task %1").arg(taskId) };
    e.hours = hours;
    e.createdAt = createdAt;
    return e;
}

// The service as the app model's requests meet it through a FakeTransport: the REST reads of a
// refresh and the OAuth token path answer from the values below, read when each request is
// answered (so a test may change them while requests wait). `answers` replaces a route's answer
// from then on; `others` answers anything else (the sync engine's writes), and without it such a
// request fails the test.
//
// Routes: "me", "company", "entries" (the window's list), "running", "assignments", and the OAuth
// server's "register", "exchange" (a code for credentials with every scope), "refresh" (refused)
// and "revoke".
struct ScriptedServer {
    QByteArray user
        = R"({"id":7,"first_name":"Jane","last_name":"Doe","email":"jane@example.com","timezone":"Europe/Berlin"})";
    QByteArray company = R"({"name":"Acme","week_start_day":"Sunday","wants_timestamp_timers":true})";
    QList<TimeEntryDTO> listed;
    QList<TimeEntryDTO> running;
    QByteArray assignments
        = R"({"project_assignments":[{"id":1,"is_active":true,"project":{"id":10,"name":"Project 10"},)"
          R"("client":{"id":1,"name":"Client 1"},"task_assignments":[{"id":2,"billable":true,)"
          R"("is_active":true,"task":{"id":100,"name":"Task 100"}}]}],"next_page":null})";
    QMap<QString, FakeTransport::Outcome> answers;
    FakeTransport::Responder others;
    // Consulted before everything else; no answer lets the script go on.
    std::function<std::optional<FakeTransport::Outcome>(const HTTPRequest&)> first;
    // How many times each route was answered.
    QMap<QString, int> answered;

    static QString route(const HTTPRequest& request)
    {
        const QString path = request.url.path();
        if (path.endsWith(u"/v2/users/me"))
            return QStringLiteral("me");
        if (path.endsWith(u"/v2/company"))
            return QStringLiteral("company");
        if (path.endsWith(u"/v2/users/me/project_assignments"))
            return QStringLiteral("assignments");
        if (path.endsWith(u"/v2/time_entries") && request.method == "GET")
            return QUrlQuery(request.url).hasQueryItem(QStringLiteral("is_running")) ? QStringLiteral("running")
                                                                                     : QStringLiteral("entries");
        if (path.endsWith(u"/oauth/register"))
            return QStringLiteral("register");
        if (path.endsWith(u"/oauth/token")) {
            const QByteArray body = request.body.value_or(QByteArray());
            if (body.contains("grant_type=authorization_code"))
                return QStringLiteral("exchange");
            return body.contains("grant_type=refresh_token") ? QStringLiteral("refresh") : QStringLiteral("revoke");
        }
        return QString();
    }

    static QByteArray page(const QList<TimeEntryDTO>& entries)
    {
        QByteArrayList items;
        for (const TimeEntryDTO& entry : entries)
            items.append(entry.toJson());
        return "{\"time_entries\":[" + items.join(',') + "],\"next_page\":null}";
    }

    FakeTransport::Outcome answer(const HTTPRequest& request)
    {
        if (first) {
            if (std::optional<FakeTransport::Outcome> outcome = first(request))
                return *outcome;
        }
        const QString name = route(request);
        if (name.isEmpty()) {
            if (others)
                return others(request);
            ADD_FAILURE() << "ScriptedServer: unexpected " << request.method.toStdString() << ' '
                          << request.url.toString().toStdString();
            return FakeTransport::json(500, "{}");
        }
        ++answered[name];
        if (answers.contains(name))
            return answers.value(name);
        if (name == u"me")
            return FakeTransport::json(200, user);
        if (name == u"company")
            return FakeTransport::json(200, company);
        if (name == u"assignments")
            return FakeTransport::json(200, assignments);
        if (name == u"entries")
            return FakeTransport::json(200, page(listed));
        if (name == u"running")
            return FakeTransport::json(200, page(running));
        if (name == u"register")
            return FakeTransport::json(201, R"({"client_id":"client-new"})");
        if (name == u"exchange")
            return FakeTransport::json(200,
                R"({"access_token":"access-2","token_type":"Bearer","expires_in":3600,)"
                R"("refresh_token":"refresh-2","scope":"quillmoor:read quillmoor:write offline_access"})");
        if (name == u"refresh")
            return FakeTransport::json(400, R"({"error":"invalid_grant"})");
        return HTTPResponse { 200, {}, {} }; // the revocation
    }

    // Answers every request of `transport` from now on. The script must outlive the transport's use.
    void install(FakeTransport& transport)
    {
        transport.setResponder([this](const HTTPRequest& request) { return answer(request); });
    }
};

// A model whose requests the scripted server answers at once.
class ServedModelTest : public ModelTest {
protected:
    ServedModelTest()
    {
        m_services.transport->setHolding(false);
        server.install(*m_services.transport);
    }

    // Launches with `state` (signed in when credentials are stored) and waits until the launch's
    // forced refresh has asked for everything.
    AppModel& launchReady(PersistedState state = {})
    {
        saveState(std::move(state));
        AppModel& model = makeModel(true);
        launch();
        EXPECT_TRUE(waitUntil([&] { return server.answered.value(QStringLiteral("assignments")) == 1; }));
        return model;
    }

    ScriptedServer server;
};

} // namespace quillmoor::test
