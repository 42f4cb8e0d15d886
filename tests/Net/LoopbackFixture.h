#pragma once

#include "Net/NetworkTransport.h"
#include "fakeservice/FakeService.h"
#include "support/AwaitTask.h"

#include <gtest/gtest.h>

namespace quillmoor::test {

// The fake service on loopback and the production transport talking to it.
class LoopbackFixture : public ::testing::Test {
protected:
    static constexpr const char* token = "token-rw";
    static constexpr const char* readOnlyToken = "token-r";

    void SetUp() override
    {
        service.start();
        service.grantToken(
            QString::fromLatin1(token), { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") });
        service.grantToken(QString::fromLatin1(readOnlyToken), { QStringLiteral("quillmoor:read") });
    }

    // A request carrying the headers the REST client sends; `path` is relative to the service root.
    HTTPRequest request(const QByteArray& method, const QString& path,
        std::optional<QByteArray> jsonBody = std::nullopt, const char* bearer = token) const
    {
        HTTPRequest out;
        out.url = QUrl(service.baseUrl().toString() + path);
        out.method = method;
        if (bearer)
            out.headers.emplaceBack("Authorization", QByteArray("Bearer ") + bearer);
        out.headers.emplaceBack("Accept", "application/json");
        out.headers.emplaceBack("User-Agent", "Quillmoor for Mac/1.0");
        if (jsonBody) {
            out.headers.emplaceBack("Content-Type", "application/json");
            out.body = jsonBody;
        }
        return out;
    }

    // A stopped entry of the user on project 401 "Web" (client 101 "Acme"), task 301 "Design".
    static FakeEntry stoppedEntry(qint64 id, const QString& day, double hours = 1, qint64 userId = 1)
    {
        FakeEntry entry;
        entry.id = id;
        entry.userId = userId;
        entry.spentDate = day;
        entry.client = { 101, QStringLiteral("Acme") };
        entry.project = { 401, QStringLiteral("Web") };
        entry.task = { 301, QStringLiteral("Design") };
        entry.hoursBeforeRun = hours;
        return entry;
    }

    Outcome<HTTPResponse> send(HTTPRequest request) { return await(transport.send(std::move(request))); }

    // The answer of a request that must get one.
    HTTPResponse answer(HTTPRequest request)
    {
        const Outcome<HTTPResponse> outcome = send(std::move(request));
        EXPECT_TRUE(outcome.succeeded()) << "no answer";
        return outcome.value.value_or(HTTPResponse {});
    }

    // Declared first, so the transport and its connections go before the service stops.
    FakeService service;
    NetworkTransport transport;
};

} // namespace quillmoor::test
