#include "UI/Kit/ModelFollower.h"

#include "ThemeFixture.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// Turns of the event loop each with a change of the model, as the sync engine's answers come while
// it drains a long queue: the view on screen follows once a frame, not once a turn.
TEST(ModelFollower, AViewOnScreenFollowsAtMostOnceAFrameHoweverManyTurnsChange)
{
    QWidget view;
    int rebuilds = 0;
    auto* follower = new ModelFollower(&view, [&] { ++rebuilds; });
    view.show();
    // Past the moment after any earlier test's keys and clicks.
    test::pump(ModelFollower::reaction + 10ms);

    QElapsedTimer elapsed;
    elapsed.start();
    for (int turn = 0; turn < 200; ++turn) {
        follower->changed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    const qint64 frames = elapsed.elapsed() / ModelFollower::frame.count();
    EXPECT_GE(rebuilds, 1) << "the first change after a quiet frame is followed at the end of its turn";
    EXPECT_LE(rebuilds, frames + 2) << "in " << elapsed.elapsed() << " ms";

    // The last change is not lost: it is followed once its frame is over.
    EXPECT_TRUE(test::waitUntil([&] { return !follower->isBehind(); }, 1s));
}

// A click's outcome, and what follows from it turn by turn, show at the end of their own turns,
// even right after a rebuild.
TEST(ModelFollower, ChangesRightAfterAClickAreFollowedAtTheEndOfTheirTurns)
{
    QWidget view;
    view.resize(40, 40);
    int rebuilds = 0;
    auto* follower = new ModelFollower(&view, [&] { ++rebuilds; });
    view.show();
    follower->changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(rebuilds, 1);

    QTest::mouseClick(&view, Qt::LeftButton);
    for (int turn = 0; turn < 3; ++turn) {
        follower->changed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    EXPECT_EQ(rebuilds, 4);
}

} // namespace
