#include "Core/AppLanguage.h"
#include "HeldCalls.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Calls a fake still holds when a test is over are ended with it: nothing the test started
// outlives it, to leak or to wake up in the next test.
class EndHeldCalls : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { quillmoor::test::HeldCalls::endEverywhere(); }
};

} // namespace

// Every suite runs inside a QApplication. Suites that do not talk to an X server run on the
// offscreen platform, so they pass anywhere; NEEDS_X suites use the display scripts/test starts.
int main(int argc, char** argv)
{
#ifndef QUILLMOOR_TEST_NEEDS_X
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Tests never touch the real user's files or settings.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuillmoorTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillmoorTests"));
    quillmoor::AppLanguage::choose({ QStringLiteral("en") });

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndHeldCalls);
    return RUN_ALL_TESTS();
}
