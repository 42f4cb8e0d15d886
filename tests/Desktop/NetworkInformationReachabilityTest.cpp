/*
 * Checks how NetworkInformationReachability maps Qt's reachability levels to an optional online
 * flag. It also checks that the changed signal is only emitted from the event loop after start has
 * returned, never inside start itself.
 */
#include "Desktop/NetworkInformationReachability.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

TEST(NetworkInformationReachabilityTest, ReachabilityLevelsMapToReports)
{
    using R = QNetworkInformation::Reachability;
    // Unknown maps to no answer; every level above Disconnected counts as online, Local included.
    EXPECT_EQ(NetworkInformationReachability::isOnline(R::Unknown), std::nullopt);
    EXPECT_EQ(NetworkInformationReachability::isOnline(R::Disconnected), false);
    EXPECT_EQ(NetworkInformationReachability::isOnline(R::Local), true);
    EXPECT_EQ(NetworkInformationReachability::isOnline(R::Site), true);
    EXPECT_EQ(NetworkInformationReachability::isOnline(R::Online), true);
}

TEST(NetworkInformationReachabilityTest, ReportsAfterStartNeverInsideIt)
{
    NetworkInformationReachability reachability;
    int reports = 0;
    QObject::connect(&reachability, &Reachability::changed, [&](bool) { ++reports; });
    reachability.start();
    EXPECT_EQ(reports, 0);
    // With a backend that knows the state, the first report comes from the event loop; without
    // one, none ever comes.
    const QNetworkInformation* information = QNetworkInformation::instance();
    // Whether a report is due depends on the network backend of the machine running the test, so
    // the expected count is computed here.
    const bool expectsOne = information && information->reachability() != QNetworkInformation::Reachability::Unknown;
    test::pump(100ms);
    EXPECT_EQ(reports, expectsOne ? 1 : 0);
}
