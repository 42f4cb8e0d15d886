#include "Core/AppLanguage.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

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
    quillmoor::AppLanguage::choose({QStringLiteral("en")});

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
