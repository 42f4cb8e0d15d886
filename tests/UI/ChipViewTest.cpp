/*
 * Tests the chip capsules and the row that holds them, mostly by rendering a ChipView still and
 * reading pixels back. ChipView::colors picks the palette pair from the chip's flag first and its
 * kind second, and the snapshot image must show the same choice. A view's place in the row sets
 * its appearance delay. Once shown, it fades in from opacity 0 and rises from offset 4; reduce
 * motion and snapshot mode each cut part of this out. ChipsRow keeps one view per kind across
 * setChips calls, wraps views six apart and is read as one accessible sentence.
 */
#include "ThemeFixture.h"

#include "UI/Kit/ChipView.h"
#include "UI/Kit/ChipsRow.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmoor;
using namespace std::chrono_literals;
using Kind = Chip::Kind;

namespace {

using ChipViewTest = test::ThemeTest;

// The third field is the flag. missingProject is the only flagged constant, and it is the one
// drawn with a dashed border.
const Chip missingProject { Kind::Project, QStringLiteral("Pick a project"), true };
const Chip startIntent { Kind::Intent, QStringLiteral("Start a timer"), false };
const Chip taskChip { Kind::Task, QStringLiteral("Logo design"), false };

// A chip drawn still, as a snapshot host draws it.
QImage snapshot(const Chip& chip, ColorScheme::Scheme scheme)
{
    ChipView view(chip, 0);
    // Snapshot mode puts the view at full opacity and rest offset at once, as a later test checks,
    // so the render needs no wait.
    Environment::setSnapshotMode(&view, true);
    Environment::setColorScheme(&view, scheme);
    // Sizing to the hint gives the 24-high capsule that the pixel checks rely on, with row 12 as
    // its middle.
    view.resize(view.sizeHint());
    return test::render(view);
}

} // namespace

TEST_F(ChipViewTest, ColoursFollowTheStateThenTheKind)
{
    for (auto scheme : { ColorScheme::Scheme::Light, ColorScheme::Scheme::Dark }) {
        const Palette& palette = Palette::of(scheme);
        struct Case {
            Chip chip;
            QColor text;
            QColor background;
            bool dashed;
        };
        const Case cases[] = {
            { missingProject, palette.seal, palette.alertTint, true },
            { { Kind::Intent, QStringLiteral("No timer is running"), true }, palette.seal, palette.alertTint, true },
            { startIntent, palette.onInverse, palette.inverse, false },
            { taskChip, palette.chipText, palette.chip, false },
            { { Kind::Notes, QStringLiteral("“x”"), false }, palette.chipText, palette.chip, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chip.label.toStdString());
            // The flag wins over the kind. A flagged Intent chip takes the missing colours, an
            // unflagged Intent gets the inverse pair, and Task and Notes share the plain chip
            // pair.
            const ChipView::Colors colors = ChipView::colors(c.chip, palette);
            EXPECT_EQ(colors.text, c.text);
            EXPECT_EQ(colors.background, c.background);
            EXPECT_EQ(colors.dashedBorder.has_value(), c.dashed);

            const QImage image = snapshot(c.chip, scheme);
            // Inside the capsule's left end, clear of border and label.
            EXPECT_EQ(test::hex(image.pixelColor(6, 12)), test::hex(c.background));
            // More than five pixels within 40 of the text colour show that the label was painted
            // in it.
            EXPECT_GT(test::countNear(image, c.text, 40), 5);
        }
    }
}

TEST_F(ChipViewTest, AMissingChipHasADashedBorderInsideItsCapsule)
{
    const QImage image = snapshot(missingProject, ColorScheme::Scheme::Light);
    const Palette& palette = Palette::light();
    // Along the straight top edge the border runs 3 on, 2 off.
    int on = 0;
    int off = 0;
    // A 24-high capsule curves over its first and last 12 pixels, so starting 14 in keeps the scan
    // on the straight top row. Pixels near neither colour are left out of both counts.
    for (int x = 14; x < image.width() - 14; ++x) {
        const QColor pixel = image.pixelColor(x, 0);
        if (test::near(pixel, palette.seal, 40))
            ++on;
        else if (test::near(pixel, palette.alertTint, 40))
            ++off;
    }
    EXPECT_GT(on, 0);
    EXPECT_GT(off, 0);
    EXPECT_NEAR(static_cast<double>(on) / (on + off), 0.6, 0.15);
    // The capsule's round ends leave the corners empty.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    const QImage plain = snapshot(taskChip, ColorScheme::Scheme::Light);
    // The unflagged chip shows its own fill on the top row at mid-width, so nothing of another
    // colour is drawn there.
    EXPECT_EQ(test::hex(plain.pixelColor(plain.width() / 2, 0)), test::hex(palette.chip));
}

TEST_F(ChipViewTest, AChipIsItsLabelWithPaddingTwentyFourHigh)
{
    ChipView view(missingProject, 0);
    const qreal labelWidth = QFontMetricsF(Typo::chip()).horizontalAdvance(missingProject.label);
    // The label width is rounded up before the 20 of padding is added, so a label 87.3 wide gives
    // a hint of 108 by 24.
    EXPECT_EQ(view.sizeHint(), QSize(static_cast<int>(std::ceil(labelWidth)) + 20, 24));
}

TEST_F(ChipViewTest, AChipRisesAndFadesInAfterTheDelayOfItsPlace)
{
    QWidget row;
    auto* first = new ChipView(startIntent, 0, &row);
    auto* late = new ChipView(taskChip, 25, &row);
    EXPECT_FALSE(first->isShown());
    row.show();
    EXPECT_TRUE(first->isShown());
    // Once shown, the chip starts fully transparent and 4 below its rest place, and both values
    // settle together.
    EXPECT_EQ(first->opacity(), 0);
    EXPECT_EQ(first->offset(), 4);
    ASSERT_TRUE(test::waitUntil([&] { return first->opacity() > 0; }));
    // The chip at place 25 waits 1 s.
    EXPECT_EQ(late->opacity(), 0);
    EXPECT_EQ(late->offset(), 4);
    ASSERT_TRUE(test::waitUntil([&] { return first->opacity() == 1; }));
    EXPECT_EQ(first->offset(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return late->opacity() == 1; }, 3s));
    EXPECT_EQ(late->offset(), 0);
}

TEST_F(ChipViewTest, WithReduceMotionChipsOnlyFadeInAllAtOnce)
{
    ReduceMotion::shared().setOn(true);
    QWidget row;
    // Place 25 would otherwise wait 1 s, yet here it must finish within 600 ms, so the delay is
    // dropped along with the rise.
    auto* late = new ChipView(taskChip, 25, &row);
    row.show();
    EXPECT_EQ(late->offset(), 0);
    bool stayed = true;
    // The predicate runs on every poll, so `stayed` records whether the offset ever left 0 during
    // the fade.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            stayed = stayed && late->offset() == 0;
            return late->opacity() == 1;
        },
        600ms));
    EXPECT_TRUE(stayed);
}

TEST_F(ChipViewTest, InSnapshotModeChipsAreDrawnAtOnce)
{
    QWidget row;
    // The mode is set on the parent before the chip exists, and the chip still draws in it.
    Environment::setSnapshotMode(&row, true);
    auto* chip = new ChipView(taskChip, 3, &row);
    row.show();
    EXPECT_EQ(chip->opacity(), 1);
    EXPECT_EQ(chip->offset(), 0);
    // Out of snapshot mode the chip shows where its own appearance has got to.
    Environment::setSnapshotMode(&row, false);
    EXPECT_LT(chip->opacity(), 1);
}

TEST_F(ChipViewTest, TheRowKeepsAChipsViewWhileItsKindStays)
{
    ChipsRow row;
    row.resize(400, 100);
    row.show();
    row.setChips({ startIntent, missingProject });
    QPointer<ChipView> intent = row.views().at(0);
    QPointer<ChipView> project = row.views().at(1);
    // Both appearances finish first, so opacity 1 after the update proves the kept view was not
    // restarted.
    ASSERT_TRUE(test::waitUntil([&] { return intent->opacity() == 1 && project->opacity() == 1; }));

    const Chip matched { Kind::Project, QStringLiteral("Acme Corp · Acme"), false };
    row.setChips({ startIntent, matched, taskChip });
    ASSERT_EQ(row.views().size(), 3);
    // Views are matched by kind: the Project chip changes its label and flag but keeps its view at
    // place 1.
    EXPECT_EQ(row.views().at(0), intent.data());
    EXPECT_EQ(row.views().at(1), project.data());
    // Same view, new label and colours, no new appearance.
    EXPECT_EQ(project->chip(), matched);
    EXPECT_EQ(project->opacity(), 1);
    ChipView* task = row.views().at(2);
    EXPECT_EQ(task->index(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return task->isShown(); }));
    EXPECT_LT(task->opacity(), 1);

    // A kind that leaves takes its view along; the others move up.
    row.setChips({ matched, taskChip });
    // Removed views are deleted later, so deferred deletes are flushed before the QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(intent.isNull());
    EXPECT_EQ(row.views().at(0), project.data());
    EXPECT_EQ(project->index(), 0);
    EXPECT_EQ(task->index(), 1);
}

TEST_F(ChipViewTest, TheRowWrapsItsChipsSixApart)
{
    ChipsRow row;
    const QList<Chip> chips = { startIntent, missingProject, taskChip };
    row.setChips(chips);
    const QList<ChipView*> views = row.views();
    const int firstTwo = views[0]->sizeHint().width() + 6 + views[1]->sizeHint().width();
    // Room for the first two only.
    row.resize(firstTwo + 2, row.heightForWidth(firstTwo + 2));
    row.show();
    // Two lines of 24-high chips with 6 between them give 24 + 6 + 24 = 54.
    EXPECT_EQ(row.height(), 54);
    EXPECT_EQ(views[1]->pos(), QPoint(views[0]->sizeHint().width() + 6, 0));
    EXPECT_EQ(views[2]->pos(), QPoint(0, 30));
    row.setChips({});
    EXPECT_EQ(row.heightForWidth(200), 0);
}

TEST_F(ChipViewTest, AScreenReaderHearsTheRowAsOneSentence)
{
    ChipsRow row;
    row.setChips({ startIntent, missingProject });
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(element, nullptr);
    // The name is the prefix followed by the labels in order, joined by a comma and space. With no
    // children, the chips are not read one by one.
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("What will be saved: Start a timer, Pick a project"));
    EXPECT_EQ(element->childCount(), 0);
    row.setChips({});
    // The same interface reports the new name, and with no chips only the prefix and its trailing
    // space remain.
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("What will be saved: "));
}
