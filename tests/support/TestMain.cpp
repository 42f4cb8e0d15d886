#include "Core/AppLanguage.h"
#include "HeldCalls.h"

#ifdef QUILLMOOR_TEST_NEEDS_COMPOSITOR
#include "DesktopWayland/HeadlessCompositor.h"
#endif

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Calls a fake still holds when a test is over are ended with it: nothing the test started
// outlives it, to leak or to wake up in the next test.
class EndHeldCalls : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { quillmoor::test::HeldCalls::endEverywhere(); }
};

#ifdef QUILLMOOR_TEST_NEEDS_COMPOSITOR
// LeakSanitizer's switch, present only in the sanitizer build.
extern "C" void __lsan_disable() __attribute__((weak));
#endif

} // namespace

// Every suite runs inside a QApplication. Suites that do not talk to an X server run on the
// offscreen platform, so they pass anywhere; NEEDS_X suites use the display scripts/test starts;
// NEEDS_COMPOSITOR suites start a headless Wayland compositor first and run on its XWayland, or
// natively where QUILLMOOR_TEST_PLATFORM says "wayland" (offscreen when it cannot start: their
// tests then skip, saying why).
int main(int argc, char** argv)
{
#if defined(QUILLMOOR_TEST_NEEDS_COMPOSITOR)
    // Listing the tests needs no compositor.
    const bool listing
        = std::any_of(argv, argv + argc, [](const char* a) { return qstrcmp(a, "--gtest_list_tests") == 0; });
    const QByteArray platform = qgetenv("QUILLMOOR_TEST_PLATFORM");
    if (!listing && quillmoor::test::HeadlessCompositor::shared().start())
        qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("xcb") : platform);
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own Wayland platform (Qt 6.4) unloads its plugins as the application ends, and what they
    // still held then looks like leaks: not checked there. The same views run leak-checked on
    // XWayland, and no Wayland code of ours runs in these processes.
    if (platform == "wayland" && __lsan_disable)
        __lsan_disable();
#elif !defined(QUILLMOOR_TEST_NEEDS_X)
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
