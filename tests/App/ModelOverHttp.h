#pragma once

#include "ModelFixtures.h"
#include "Net/NetworkTransport.h"
#include "fakeservice/FakeService.h"
#include "support/AwaitTask.h"

#include <memory>

namespace quillmoor::test {

// The app model with the production transport, talking to the fake service over loopback. The test
// plays the browser: it opens the authorization page the model asked for and hands the redirect's
// Location on, as the relay would. The service's clock starts at the model's.
class ModelOverHttpTest : public ModelTest {
protected:
    // Starts the service holding `state`.
    void serve(FakeState state)
    {
        state.fixedNow = now();
        service = std::make_unique<FakeService>(std::move(state));
        service->start();
    }

    // A model of the service, with system integration; `stateStore` in place of the memory one.
    AppModel& makeModelOverHttp(std::shared_ptr<StateStore> stateStore = nullptr)
    {
        AppDependencies d = m_services.dependencies(true);
        d.config.issuer = service->baseUrl();
        d.transport = transport;
        if (stateStore)
            d.stateStore = std::move(stateStore);
        m_model = std::make_unique<AppModel>(d, m_notifier);
        return *m_model;
    }

    // What a browser does with the authorization page: the service approves at once and answers
    // with the redirect to the app.
    QUrl browse(const QUrl& page)
    {
        HTTPRequest request;
        request.url = page;
        const auto answer = await(transport->send(request));
        EXPECT_TRUE(answer.succeeded());
        EXPECT_EQ(answer.value ? answer.value->status : 0, 302);
        return QUrl(answer.value ? answer.value->header(QStringLiteral("location")).value_or(QString()) : QString());
    }

    std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>();
    std::unique_ptr<FakeService> service;
};

} // namespace quillmoor::test
