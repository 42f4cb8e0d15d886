#include "ViewFixture.h"

#include "UI/Screens/MenuBarLabel.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using Tone = BrandImages::PanelTone;

namespace {

// How many pixels of the image's rows [top, bottom) are drawn at all.
int inked(const QImage& image, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    return count;
}

using MenuBarLabelTest = ViewTest;

} // namespace

TEST(MenuBarLabelPanelTone, LightMarksOnDarkPanelsDarkMarksOnLightOnes)
{
    struct Case {
        ColorScheme::Scheme scheme;
        const char* desktop;
        Tone expected;
    };
    const QList<Case> cases {
        { ColorScheme::Scheme::Dark, "KDE", Tone::Dark },
        { ColorScheme::Scheme::Light, "KDE", Tone::Light },
        { ColorScheme::Scheme::Light, "XFCE", Tone::Light },
        { ColorScheme::Scheme::Light, "", Tone::Light },
        // GNOME's top bar is dark in both schemes, and so are its relatives'.
        { ColorScheme::Scheme::Light, "ubuntu:GNOME", Tone::Dark },
        { ColorScheme::Scheme::Light, "gnome", Tone::Dark },
        { ColorScheme::Scheme::Light, "X-Cinnamon", Tone::Dark },
        { ColorScheme::Scheme::Light, "Budgie:GNOME", Tone::Dark },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarLabel::panelTone(c.scheme, QString::fromLatin1(c.desktop)), c.expected) << c.desktop;
}

TEST(MenuBarLabelToolTip, TheElapsedTimeLeadsTheSpokenLabelWhileATimerRuns)
{
    EXPECT_EQ(MenuBarLabel::toolTip(std::nullopt, QStringLiteral("Quillmoor")), QStringLiteral("Quillmoor"));
    EXPECT_EQ(MenuBarLabel::toolTip(
                  QStringLiteral("1:05"), QStringLiteral("Quillmoor, timer running on Logo, 1 hour, 5 minutes")),
        QStringLiteral("1:05 · Quillmoor, timer running on Logo, 1 hour, 5 minutes"));
}

TEST(MenuBarLabelIcon, WithoutATimerTheMarkFillsTheSquareWithOneTimeUnderTheMark)
{
    for (const int side : MenuBarLabel::iconSides()) {
        const QImage mark = MenuBarLabel::iconImage(std::nullopt, Tone::Dark, side);
        const QImage running = MenuBarLabel::iconImage(QStringLiteral("1:05"), Tone::Dark, side);
        ASSERT_EQ(mark.size(), QSize(side, side));
        ASSERT_EQ(running.size(), QSize(side, side));
        // The mark reaches the lower half; with a time, the mark keeps to the upper half and the
        // digits fill the lower one.
        EXPECT_GT(inked(mark, side * 3 / 4, side), 0) << side;
        EXPECT_GT(inked(running, side / 2, side), side) << side;
        EXPECT_NE(mark, running) << side;
    }
    // Every drawn pixel has the panel tone's colour.
    const QImage light = MenuBarLabel::iconImage(QStringLiteral("10:05"), Tone::Light, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor pixel = light.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ASSERT_EQ(pixel.rgb(), BrandImages::tint(Tone::Light).rgb()) << x << "," << y;
            }
        }
    }
}

TEST(MenuBarLabelIcon, LongerTimesStillFitTheWidth)
{
    const QImage image = MenuBarLabel::iconImage(QStringLiteral("123:45"), Tone::Dark, 22);
    // Columns at both edges stay clear: the text was made smaller rather than cut.
    EXPECT_EQ(inked(image.copy(0, 11, 1, 11), 0, 11), 0);
    EXPECT_EQ(inked(image.copy(21, 11, 1, 11), 0, 11), 0);
    EXPECT_GT(inked(image, 11, 22), 20);
}

TEST_F(MenuBarLabelTest, TheTrayFollowsTheRunningTimer)
{
    PersistedState state;
    state.entries
        = { entry(QStringLiteral("run"), 3, QStringLiteral("2025-11-19"), 10, 100, now(), 0, now().addSecs(-3900)) };
    saveState(state);
    storeCredentials(m_services.credentials());
    AppModel& model = makeModel(true);
    MenuBarLabel label(&model);
    EXPECT_EQ(label.tray()->toolTip(), QStringLiteral("Quillmoor"));
    const QImage before = label.tray()->icon().pixmap(22, 22).toImage();

    launch();
    finishTurn();
    ASSERT_EQ(model.menuBarText(), QStringLiteral("1:05"));
    EXPECT_TRUE(label.tray()->toolTip().startsWith(QStringLiteral("1:05 · Quillmoor, timer running on Project 10")))
        << label.tray()->toolTip().toStdString();
    EXPECT_NE(label.tray()->icon().pixmap(22, 22).toImage(), before);

    // A minute later the model rewrites the text, and the tray follows.
    m_services.scheduler->advance(std::chrono::seconds(61));
    finishTurn();
    EXPECT_EQ(model.menuBarText(), QStringLiteral("1:06"));
    EXPECT_TRUE(label.tray()->toolTip().startsWith(QStringLiteral("1:06 · "))) << label.tray()->toolTip().toStdString();
}
