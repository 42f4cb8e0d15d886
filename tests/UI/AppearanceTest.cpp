/*
 * Tests how the colour scheme and reduce-motion settings follow the desktop. The first tests cover
 * the pure mappings from portal values and palettes; the rest run through a fake settings portal
 * on the D-Bus session bus. A test seeds portal.values before followDesktop, waits until the
 * portal has been read, then drives changes with portal.change. It waits with waitUntil where a
 * change is expected, and pumps the event loop for a fixed time where nothing should happen.
 * TearDown puts back the default application palette, because several tests install a dark one.
 */
#include "FakePortal.h"
#include "ThemeFixture.h"

#include "Desktop/PortalSettings.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Theme/ColorScheme.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/ReduceMotion.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;
using Scheme = ColorScheme::Scheme;

namespace {

// Each setting is addressed by a namespace and a key, and the fake portal's values are keyed by
// that pair.
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceSettings = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(portal.isRegistered()) << "needs the D-Bus session that scripts/test starts"; }
    // Restores the default palette so a dark palette set by one test cannot decide the scheme in
    // the next.
    void TearDown() override { QApplication::setPalette(QPalette()); }

    static void useDarkPalette()
    {
        QPalette dark;
        // Only the Window colour is set, which is enough because the scheme judges the palette by
        // the lightness of the window.
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        QApplication::setPalette(dark);
    }

    test::FakePortal portal;
    // Members are built in order of declaration, so the portal exists before this client asks for
    // its service name.
    PortalSettings settings { QDBusConnection::sessionBus(), portal.serviceName() };
};

} // namespace

TEST(ColorScheme, APortalValueStatesAPreferenceOnlyAsANumberOneOrTwo)
{
    struct Case {
        const char* name;
        std::optional<QVariant> value;
        std::optional<Scheme> expected;
    };
    // Only 1 (dark) and 2 (light) state a preference, as signed or unsigned integers; 0, 3, text,
    // a boolean and a missing setting all give none.
    const Case cases[] = {
        { "prefer dark", QVariant(1u), Scheme::Dark },
        { "prefer light", QVariant(2u), Scheme::Light },
        { "no preference", QVariant(0u), std::nullopt },
        { "unknown value", QVariant(3u), std::nullopt },
        { "signed integer", QVariant(1), Scheme::Dark },
        { "text", QVariant(QStringLiteral("1")), std::nullopt },
        { "boolean", QVariant(true), std::nullopt },
        { "no setting", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorScheme::fromPortal(c.value), c.expected) << c.name;
}

TEST(ColorScheme, ThePaletteDecidesByTheLightnessOfTheWindow)
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    // A window of 0x1E grey counts as dark, 0xEF grey as light.
    EXPECT_EQ(ColorScheme::fromPalette(palette), Scheme::Dark);
    palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    EXPECT_EQ(ColorScheme::fromPalette(palette), Scheme::Light);
}

TEST(ReduceMotion, OnlyAnimationsTurnedOffReduceMotion)
{
    // Reduce motion is on only when animations are explicitly false; true, a missing value and a
    // non-boolean all leave it off.
    EXPECT_TRUE(ReduceMotion::fromPortal(QVariant(false)));
    EXPECT_FALSE(ReduceMotion::fromPortal(QVariant(true)));
    EXPECT_FALSE(ReduceMotion::fromPortal(std::nullopt));
    EXPECT_FALSE(ReduceMotion::fromPortal(QVariant(0u)));
}

TEST_F(AppearanceTest, TheSchemeFollowsThePortal)
{
    // Seeded before followDesktop, so the first read already reports dark.
    portal.values[{ appearance, colorSchemeKey }] = 1u;
    ColorScheme scheme;
    QSignalSpy changes(&scheme, &ColorScheme::changed);
    scheme.followDesktop(settings);
    ASSERT_TRUE(test::waitUntil([&] { return scheme.isDark(); }));

    portal.change(appearance, colorSchemeKey, 2u);
    ASSERT_TRUE(test::waitUntil([&] { return !scheme.isDark(); }));
    // Two changes: one from the first read, one from the switch to light.
    EXPECT_EQ(changes.count(), 2);

    // Other settings of the portal change nothing.
    portal.change(appearance, QStringLiteral("accent-color"), 1u);
    // A different key in the same namespace and the same key in another namespace are both
    // ignored; the fixed pump allows time for them to arrive.
    portal.change(interfaceSettings, colorSchemeKey, 1u);
    test::pump(200ms);
    EXPECT_EQ(scheme.scheme(), Scheme::Light);
}

TEST_F(AppearanceTest, WithoutAPreferenceTheApplicationPaletteDecides)
{
    // 0 states no preference, so the palette keeps deciding.
    portal.values[{ appearance, colorSchemeKey }] = 0u;
    useDarkPalette();
    ColorScheme scheme;
    // Before following the desktop, the scheme is judged from the application palette at once.
    EXPECT_TRUE(scheme.isDark());
    scheme.followDesktop(settings);
    // Waits for the portal read, then pumps so its answer is handled before the check.
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 1; }));
    test::pump(100ms);
    EXPECT_TRUE(scheme.isDark());

    // The palette changes while the portal states nothing, then the portal states light.
    QApplication::setPalette(QPalette());
    // A palette change switches the scheme at once, without asking the portal again.
    EXPECT_FALSE(scheme.isDark());
    useDarkPalette();
    EXPECT_TRUE(scheme.isDark());
    portal.change(appearance, colorSchemeKey, 2u);
    ASSERT_TRUE(test::waitUntil([&] { return !scheme.isDark(); }));
    // A stated preference holds whatever the palette.
    QApplication::setPalette(QPalette());
    // Once the portal states light, a dark palette no longer overrides it.
    useDarkPalette();
    EXPECT_FALSE(scheme.isDark());
}

TEST_F(AppearanceTest, WithoutAPortalThePaletteDecides)
{
    useDarkPalette();
    ColorScheme scheme;
    // Aimed at a service name with no owner, so the read fails and the watch receives an empty
    // value.
    PortalSettings nobody(QDBusConnection::sessionBus(), portal.serviceName() + QStringLiteral(".absent"));
    bool answered = false;
    // Watching before followDesktop lets the test know when the failed read has been delivered.
    nobody.watch(appearance, colorSchemeKey, &scheme, [&](const std::optional<QVariant>& value) {
        answered = true;
        EXPECT_FALSE(value.has_value());
    });
    scheme.followDesktop(nobody);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    test::pump(100ms);
    EXPECT_TRUE(scheme.isDark());
}

TEST_F(AppearanceTest, OnlyThePortalItselfCanChangeTheScheme)
{
    portal.values[{ appearance, colorSchemeKey }] = 2u;
    ColorScheme scheme;
    scheme.followDesktop(settings);
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 1; }));
    // The forged SettingChanged signal does not come from the portal's own service, and the scheme
    // must ignore it; a real change through the portal then takes effect.
    portal.sendForgedSignal(test::FakePortal::interfaceName, QStringLiteral("SettingChanged"),
        test::FakePortal::changeArguments(appearance, colorSchemeKey, 1u));
    test::pump(300ms);
    EXPECT_FALSE(scheme.isDark());
    portal.change(appearance, colorSchemeKey, 1u);
    EXPECT_TRUE(test::waitUntil([&] { return scheme.isDark(); }));
}

TEST_F(AppearanceTest, ReduceMotionFollowsTheAnimationsSetting)
{
    ReduceMotion reduceMotion;
    reduceMotion.followDesktop(settings);
    // No such setting: motion stays on.
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 1; }));
    test::pump(100ms);
    EXPECT_FALSE(reduceMotion.isOn());

    portal.change(interfaceSettings, animationsKey, false);
    ASSERT_TRUE(test::waitUntil([&] { return reduceMotion.isOn(); }));
    portal.change(interfaceSettings, animationsKey, true);
    EXPECT_TRUE(test::waitUntil([&] { return !reduceMotion.isOn(); }));
}

TEST_F(AppearanceTest, AWatchEndsWithItsContext)
{
    portal.values[{ appearance, colorSchemeKey }] = 1u;
    int calls = 0;
    {
        // The watch is tied to this context, which is destroyed at the end of the block, so the
        // later change reaches no callback.
        QObject context;
        settings.watch(appearance, colorSchemeKey, &context, [&](const std::optional<QVariant>&) { ++calls; });
    }
    portal.change(appearance, colorSchemeKey, 2u);
    test::pump(300ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(AppearanceTest, TheApplicationsViewsFollowTheDesktop)
{
    // The test's session bus has no desktop portal: the application palette decides.
    Environment::followDesktop();
    KeyCap cap(QStringLiteral("K"));
    cap.resize(cap.sizeHint());
    // A point near the right edge, inside the key cap's chip background.
    const QPoint inside(cap.width() - 3, cap.height() / 2);
    useDarkPalette();
    EXPECT_TRUE(ColorScheme::shared().isDark());
    // The pixel is compared as hex with the dark palette's chip colour.
    EXPECT_EQ(test::hex(test::render(cap).pixelColor(inside)), test::hex(Palette::dark().chip));
    QApplication::setPalette(QPalette());
    EXPECT_FALSE(ColorScheme::shared().isDark());
}
