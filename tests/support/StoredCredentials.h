#pragma once

#include "Net/Credentials.h"
#include "Net/TokenStore.h"
#include "support/AwaitTask.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillmoor::test {

// What a token store loads; a load that does not finish fails the test.
inline std::optional<Credentials> loaded(TokenStore& store)
{
    const auto outcome = await(store.load());
    EXPECT_TRUE(outcome.succeeded());
    return outcome.value.value_or(std::nullopt);
}

// A sign-in with both scopes and a client id, for the token stores' tests.
inline Credentials sampleCredentials()
{
    return { QStringLiteral("access-secret"), QStringLiteral("refresh-secret"),
        QDateTime(QDate(2025, 11, 19), QTime(9, 30, 15, 250), Qt::UTC),
        { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") }, QStringLiteral("c-17") };
}

} // namespace quillmoor::test
