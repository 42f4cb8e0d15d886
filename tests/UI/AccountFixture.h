#pragma once

#include "UI/Theme/Environment.h"
#include "ViewFixture.h"

#include <QStringList>

namespace quillmoor::test {

// A fixture for the views of an account: the model launched signed out, or signed in on a saved
// state with the given scopes. Requests wait until the test releases them.
class AccountViewTest : public ViewTest {
protected:
    AppModel& launchSignedOut()
    {
        AppModel& model = makeModel(false);
        launch();
        EXPECT_EQ(model.phase(), AppModel::Phase::SignedOut);
        return model;
    }

    // `refreshToken` false leaves the credentials without one, so signing out needs no answer.
    AppModel& launchReady(PersistedState state = {},
        QStringList scope = { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") },
        bool refreshToken = true)
    {
        saveState(std::move(state));
        Credentials credentials = m_services.credentials(std::move(scope));
        if (!refreshToken)
            credentials.refreshToken.reset();
        storeCredentials(credentials);
        AppModel& model = makeModel(false);
        launch();
        EXPECT_EQ(model.phase(), AppModel::Phase::Ready);
        return model;
    }

    // The colour a themed text of the views is drawn in now.
    template <typename Text> static QColor colorOf(const Text& text)
    {
        return Environment::palette(&text).*text.color();
    }
};

} // namespace quillmoor::test
