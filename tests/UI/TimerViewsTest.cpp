/*
 * Checks what the running timer card, its clock, the today section and its rows display for models
 * built from saved entries on the fixture's test clock. advance() moves that clock and runs the
 * scheduler's due timers, so a card or section changes only when the test moves time. With a fixed
 * now, the clock and the total stay where they were. The TodayListing cases call
 * TodaySection::listing directly as a plain function. The other tests show widgets and read their
 * named children.
 */
#include "ViewFixture.h"

#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"
#include "Core/LocalDate.h"
#include "UI/Kit/ClockText.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/EntryRow.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Screens/TodaySection.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/TabularDigits.h"
#include "UI/Theme/Typo.h"
#include "support/NamedChild.h"
#include "support/RecordIds.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

using TimerViews = ViewTest;

// The rows' entries by key, in the order they are shown.
QStringList keys(const QList<EntryRow*>& rows)
{
    QStringList result;
    for (const EntryRow* row : rows)
        result.append(row->entry().key);
    return result;
}

} // namespace

TEST_F(TimerViews, WithAFixedTimeTheClockShowsTheElapsedTimeThenAndNeverMoves)
{
    // The model's now is fixed ten minutes back, and the entry has run since 3723 s before that.
    // Its elapsed time at the fixed instant is therefore 1 h 2 min 3 s, shown as 1:02:03.
    const QDateTime fixed = now().addSecs(-600);
    AppModel& model = modelWith({}, {}, fixed);
    const LocalEntry running = entry("run", 1, today, 10, 100, ago(4000), 0, fixed.addSecs(-3723));
    TimerCard card(&model, running);
    card.show();
    EXPECT_EQ(card.clock()->text(), u"1:02:03");
    // Moving the clock runs any due timers, but the text must not change, because the card
    // measures from the fixed instant and not from the clock.
    advance(10s);
    EXPECT_EQ(card.clock()->text(), u"1:02:03");
    // The spoken label fills the localized template with the spoken form of the same 3723 seconds,
    // not the time on the test clock.
    EXPECT_EQ(card.clock()->accessibleName(),
        KitBundleToken::fill(KitBundleToken::text("Running for %@",
                                 "VoiceOver label of the running timer's clock (Running for 7 hours 20 minutes)."),
            { DurationText::spoken(3723) }));
}

TEST_F(TimerViews, OnScreenTheClockTicksEverySecond)
{
    AppModel& model = modelWith({});
    // With no fixed now the card measures from the live test clock: 3723 s since the start gives
    // 1:02:03.
    TimerCard card(&model, entry("run", 1, today, 10, 100, ago(4000), 0, ago(3723)));
    card.show();
    EXPECT_EQ(card.clock()->text(), u"1:02:03");
    // One second on gives 1:02:04, and an hour after that gives 2:02:04.
    advance(1s);
    EXPECT_EQ(card.clock()->text(), u"1:02:04");
    advance(1h);
    EXPECT_EQ(card.clock()->text(), u"2:02:04");
    // A newer copy of the running entry (restarted with more time logged) shows at once.
    LocalEntry later = card.entry();
    // Only runningSince changes. setEntry must recompute from it at once, without waiting for the
    // next tick, which gives 59 s.
    later.runningSince = now().addSecs(-59);
    card.setEntry(later);
    EXPECT_EQ(card.clock()->text(), u"0:00:59");
}

TEST_F(TimerViews, TheCardNamesItsTimerAndShowsNotesOnlyWhenThereAreSome)
{
    AppModel& model = modelWith({});
    LocalEntry running = entry("run", 1, today, 10, 100, ago(60), 0, ago(60));
    TimerCard card(&model, running);
    card.show();
    // The card's accessible name is built from the entry's project, client and task.
    EXPECT_EQ(card.accessibleName(), u"Timer running on Project 10, Client 1, task 100");
    EXPECT_EQ(card.stopButton()->accessibleName(), u"Stop the timer");
    EXPECT_EQ(card.stopButton()->toolTip(), u"Stop the timer");
    // With empty notes the notes text is hidden rather than shown blank.
    EXPECT_FALSE(child<ThemedText>(card, "notes")->isVisible());

    running.notes = QStringLiteral("Logo drafts");
    card.setEntry(running);
    EXPECT_TRUE(child<ThemedText>(card, "notes")->isVisible());
    EXPECT_EQ(child<ThemedText>(card, "notes")->text(), u"Logo drafts");
    // Notes wrap to two lines at most.
    EXPECT_EQ(child<ThemedText>(card, "notes")->maxLines(), 2);
}

TEST_F(TimerViews, TheCardTakesTheTimerColoursOfItsScheme)
{
    AppModel& model = modelWith({});
    TimerCard card(&model, entry("run", 1, today, 10, 100, ago(60), 0, ago(60)));
    // Sizing from the size hint makes the render cover the whole card, and a width of 300 puts x
    // 150 in its middle.
    card.resize(300, card.sizeHint().height());
    // Inside the rounded corner, above the texts.
    EXPECT_TRUE(near(render(card).pixelColor(150, 3), Palette::light().inkFill))
        << hex(render(card).pixelColor(150, 3)).toStdString();
    // Setting the scheme on the card itself must repaint it in the dark timer colour. The pixel is
    // compared with near() rather than exactly, and hex() prints it on failure.
    Environment::setColorScheme(&card, ColorScheme::Scheme::Dark);
    EXPECT_TRUE(near(render(card).pixelColor(150, 3), QColor(0x21, 0x6F, 0x52)))
        << hex(render(card).pixelColor(150, 3)).toStdString();
}

TEST_F(TimerViews, TheClockSwapsItsDigitsWithASpringUnlessMotionIsReduced)
{
    ClockText clock;
    // The first value sets the text without starting an animation.
    clock.setSeconds(59);
    EXPECT_FALSE(clock.isAnimating());
    // Going from 59 to 60 rolls the minutes from 0:00:59 to 0:01:00 and starts the spring. The
    // text already holds the new value while the spring runs.
    clock.setSeconds(60);
    EXPECT_EQ(clock.text(), u"0:01:00");
    EXPECT_TRUE(clock.isAnimating());
    // The spring must settle by itself within the wait.
    EXPECT_TRUE(waitUntil([&] { return !clock.isAnimating(); }));

    // With reduced motion on, the next change swaps the digits without animating.
    ReduceMotion::shared().setOn(true);
    clock.setSeconds(61);
    EXPECT_EQ(clock.text(), u"0:01:01");
    EXPECT_FALSE(clock.isAnimating());
}

TEST_F(TimerViews, TheClockGrowsWhenItsTextDoes)
{
    ClockText clock;
    // 35999 s is 9:59:59. One second more is 10:00:00, which has one more digit, so the size hint
    // must grow wider.
    clock.setSeconds(9 * 3600 + 59 * 60 + 59);
    const int narrow = clock.sizeHint().width();
    clock.setSeconds(10 * 3600);
    EXPECT_EQ(clock.text(), u"10:00:00");
    EXPECT_GT(clock.sizeHint().width(), narrow);
}

// Each case gives counts of today's and recent entries, whether a timer runs, and the expected
// today rows, earlier rows and empty text. The rule they trace: show up to five of today; if today
// has fewer than three, recent ones fill the list up to three in all, so 2 today take 1 earlier
// and 1 today takes 2. The empty text shows only when nothing is listed for today and no timer
// runs.
TEST(TodayListing, ListsFiveOfTodayAndTopsAShortDayUpToThreeWithEarlierOnes)
{
    // These entries carry only a key, the prefix plus its index, so the checks compare which
    // entries are listed and in what order.
    const auto some = [](int count, const QString& prefix) {
        QList<LocalEntry> entries;
        for (int i = 0; i < count; ++i) {
            LocalEntry e;
            e.key = prefix + QString::number(i);
            entries.append(e);
        }
        return entries;
    };
    struct Case {
        int today;
        int recent;
        bool running;
        QStringList rows;
        QStringList earlier;
        bool empty;
    };
    const Case cases[] = {
        { 6, 4, false, { "t0", "t1", "t2", "t3", "t4" }, {}, false },
        { 3, 4, false, { "t0", "t1", "t2" }, {}, false },
        { 2, 4, false, { "t0", "t1" }, { "r0" }, false },
        { 1, 3, false, { "t0" }, { "r0", "r1" }, false },
        { 0, 4, false, {}, { "r0", "r1", "r2" }, true },
        { 0, 1, false, {}, { "r0" }, true },
        { 0, 0, false, {}, {}, true },
        { 0, 2, true, {}, { "r0", "r1" }, false },
        { 1, 0, true, { "t0" }, {}, false },
    };
    // The loop has no other trace, so each failure prints the case's counts and running flag.
    for (const Case& c : cases) {
        const TodaySection::Listing listing
            = TodaySection::listing(some(c.today, "t"), some(c.recent, "r"), {}, c.running);
        EXPECT_EQ(keys(listing.today), c.rows) << c.today << " " << c.recent << " " << c.running;
        EXPECT_EQ(keys(listing.earlier), c.earlier) << c.today << " " << c.recent << " " << c.running;
        EXPECT_EQ(listing.showsEmptyText, c.empty) << c.today << " " << c.recent << " " << c.running;
    }
}

// A refused entry is one with an error. Each case names where the refused one sits.
TEST(TodayListing, EveryRefusedEntryIsListedHoweverOld)
{
    const auto entries = [](const QString& prefix, int count, QList<int> refused) {
        QList<LocalEntry> all;
        for (int i = 0; i < count; ++i) {
            LocalEntry e;
            e.key = prefix + QString::number(i);
            if (refused.contains(i))
                e.error = QStringLiteral("Refused.");
            all.append(e);
        }
        return all;
    };
    struct Case {
        const char* name;
        QList<LocalEntry> today;
        QList<LocalEntry> recent;
        QList<LocalEntry> refusedElsewhere;
        QStringList rows;
        QStringList earlier;
    };
    // Traces: eight today with t6 refused gives the five plus t6. A refused t1 is already among
    // the five and adds nothing. Six today take no top-up, yet the refused x0 and x1 still go
    // under earlier. One today tops up with r0 and r1 and then appends x0. A refused entry passed
    // both as recent and as refused elsewhere, with the same key, is listed once.
    const Case cases[] = {
        { "the seventh of today", entries("t", 8, { 6 }), {}, {}, { "t0", "t1", "t2", "t3", "t4", "t6" }, {} },
        { "among the five", entries("t", 8, { 1 }), {}, {}, { "t0", "t1", "t2", "t3", "t4" }, {} },
        { "of an earlier day", entries("t", 6, {}), entries("r", 2, {}), entries("x", 2, { 0, 1 }),
            { "t0", "t1", "t2", "t3", "t4" }, { "x0", "x1" } },
        { "after the day's top-up", entries("t", 1, {}), entries("r", 3, {}), entries("x", 1, { 0 }), { "t0" },
            { "r0", "r1", "x0" } },
        { "already among the top-up", entries("t", 1, {}), entries("r", 3, { 0 }), entries("r", 1, { 0 }), { "t0" },
            { "r0", "r1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No timer runs in any of these cases, so only the today and earlier lists are checked.
        const TodaySection::Listing listing = TodaySection::listing(c.today, c.recent, c.refusedElsewhere, false);
        EXPECT_EQ(keys(listing.today), c.rows);
        EXPECT_EQ(keys(listing.earlier), c.earlier);
    }
}

TEST_F(TimerViews, AnOldRefusedEntryShowsItsRowWithTheReason)
{
    QList<LocalEntry> entries;
    for (int i = 0; i < 7; ++i)
        entries.append(entry(QStringLiteral("t%1").arg(i), i + 1, today, 10 + i, 100, ago(600 + i * 60)));
    entries.last().error = QStringLiteral("Hours can't be more than 24 in a day.");
    // An entry a week old with an error, so it is listed under earlier despite its age.
    LocalEntry lastWeek = entry("w", 30, QStringLiteral("2025-11-12"), 30, 300, ago(7 * 86400));
    lastWeek.error = QStringLiteral("Time entries of a closed week can't be changed.");
    entries.append(lastWeek);
    AppModel& model = modelWith(entries);
    TodaySection section(&model);
    section.show();
    // The rows are today's five, then the refused t6, then the refused earlier entry.
    ASSERT_EQ(keys(section.rows()), (QStringList { "t0", "t1", "t2", "t3", "t4", "t6", "w" }));
    EXPECT_TRUE(child<QWidget>(section, "earlierHeading")->isVisible());
    // Index 5 is t6, and its row shows its error text.
    EXPECT_EQ(child<ThemedText>(section.rows()[5], "error")->text(), u"Hours can't be more than 24 in a day.");
    // The earlier row shows its date, while the rows of today do not.
    EXPECT_TRUE(section.rows()[6]->showsDate());
}

TEST_F(TimerViews, SixEntriesTodayShowTheFiveNewestAndNothingEarlier)
{
    QList<LocalEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.append(entry(QStringLiteral("t%1").arg(i), i + 1, today, 10 + i, 100, ago(600 - i * 60)));
    // Six of today already reach three, so yesterday's entry is not added and the earlier heading
    // stays hidden.
    entries.append(entry("old", 20, yesterday, 30, 300, ago(86400)));
    AppModel& model = modelWith(entries);
    TodaySection section(&model);
    section.show();
    EXPECT_EQ(keys(section.rows()), (QStringList { "t5", "t4", "t3", "t2", "t1" }));
    EXPECT_FALSE(child<QWidget>(section, "earlierHeading")->isVisible());
    EXPECT_FALSE(child<QWidget>(section, "emptyText")->isVisible());
    for (const EntryRow* row : section.rows())
        EXPECT_FALSE(row->showsDate());
}

TEST_F(TimerViews, OneEntryTodayIsFollowedByTwoEarlierOnesWithTheirDays)
{
    // y3 is the oldest of the three, so topping up to three rows takes y1 and y2.
    AppModel& model = modelWith({
        entry("t", 1, today, 10, 100, ago(600)),
        entry("y1", 2, yesterday, 20, 200, ago(86400)),
        entry("y2", 3, yesterday, 30, 300, ago(86400 + 60)),
        entry("y3", 4, yesterday, 40, 400, ago(86400 + 120)),
    });
    TodaySection section(&model);
    section.show();
    EXPECT_EQ(keys(section.rows()), (QStringList { "t", "y1", "y2" }));
    EXPECT_TRUE(child<QWidget>(section, "earlierHeading")->isVisible());
    // Today's row detail has no date. The earlier row's detail ends in a middle dot followed by
    // its short date.
    EXPECT_EQ(child<ThemedText>(section.rows()[0], "detail")->text(), u"Client 1, task 100");
    EXPECT_EQ(child<ThemedText>(section.rows()[1], "detail")->text(), u"Client 2, task 200 \u00B7 Tue 18 Nov");
}

TEST_F(TimerViews, AnEmptyDaySaysSoUnlessATimerRuns)
{
    // Only yesterday's entry: nothing today and no timer, so the empty text shows and the entry is
    // listed under earlier.
    AppModel& idle = modelWith({ entry("y1", 2, yesterday, 20, 200, ago(86400)) });
    {
        TodaySection section(&idle);
        section.show();
        EXPECT_TRUE(child<QWidget>(section, "emptyText")->isVisible());
        EXPECT_EQ(keys(section.rows()), QStringList { "y1" });
        EXPECT_TRUE(child<QWidget>(section, "earlierHeading")->isVisible());
    }
    // The running entry belongs to the card, not to the rows, yet it keeps the empty text hidden.
    AppModel& running = modelWith({
        entry("run", 1, today, 10, 100, ago(60), 0, ago(60)),
        entry("y1", 2, yesterday, 20, 200, ago(86400)),
    });
    TodaySection section(&running);
    section.show();
    EXPECT_FALSE(child<QWidget>(section, "emptyText")->isVisible());
    EXPECT_EQ(keys(section.rows()), QStringList { "y1" });
}

TEST_F(TimerViews, TheTotalIsTodaysTimeAtTheFixedInstant)
{
    // The time is fixed at the clock's current instant. 1800 s logged today plus the running
    // entry's 600 s make 2400 s, or 40 min. Yesterday's 7200 s do not count.
    const QDateTime fixed = now();
    AppModel& model = modelWith(
        {
            entry("t", 1, today, 10, 100, ago(3000), 1800),
            entry("run", 2, today, 20, 200, ago(600), 0, fixed.addSecs(-600)),
            entry("y", 3, yesterday, 30, 300, ago(86400), 7200),
        },
        {}, fixed);
    TodaySection section(&model);
    section.show();
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"40 min");
    EXPECT_EQ(child<ThemedText>(section, "total")->accessibleName(), u"Today's total: 40 minutes");
    // Five minutes on, the total still reads the fixed instant.
    advance(5min);
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"40 min");
}

TEST_F(TimerViews, TheTotalMovesOnEveryThirtySeconds)
{
    // On the live clock, 600 s running gives 10 min. 29 s later it still reads 10 min, and after
    // 60 s in all, at 660 s, it reads 11 min.
    AppModel& model = modelWith({ entry("run", 2, today, 20, 200, ago(600), 0, ago(600)) });
    TodaySection section(&model);
    section.show();
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"10 min");
    advance(29s);
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"10 min");
    advance(31s);
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"11 min");
}

TEST_F(TimerViews, TheSectionFollowsTheModelsEntries)
{
    // started is false, so the section is built before the saved state reaches the model. It sees
    // no entries and a zero total.
    AppModel& model = modelWith({ entry("t", 1, today, 10, 100, ago(600), 2700) }, {}, std::nullopt, false);
    TodaySection section(&model);
    section.show();
    EXPECT_TRUE(child<QWidget>(section, "emptyText")->isVisible());
    EXPECT_TRUE(section.rows().isEmpty());
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"0 min");

    // start() brings the saved entry in as a change. After the turn the section shows its row, and
    // its 2700 s give 45 min.
    model.start();
    finishTurn();
    EXPECT_FALSE(child<QWidget>(section, "emptyText")->isVisible());
    EXPECT_EQ(keys(section.rows()), QStringList { "t" });
    EXPECT_TRUE(section.rows()[0]->isVisible());
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"45 min");
}

TEST_F(TimerViews, AnEntryRowShowsItsTimeAndItsPlayButton)
{
    AppModel& model = modelWith({});
    // 5430 s is 90.5 minutes, shown in hours and minutes as 1:31. The spoken label is built from
    // the full seconds.
    EntryRow row(&model, entry("t", 1, today, 10, 100, ago(600), 5430), false);
    row.show();
    EXPECT_EQ(child<ThemedText>(row, "duration")->text(), u"1:31");
    EXPECT_EQ(child<ThemedText>(row, "duration")->accessibleName(), DurationText::spoken(5430));
    EXPECT_TRUE(row.restartButton()->isVisible());
    // Without an error the row offers play and hides both remove and the error text.
    EXPECT_FALSE(child<QAbstractButton>(row, "removeButton")->isVisible());
    EXPECT_FALSE(child<ThemedText>(row, "error")->isVisible());
    EXPECT_EQ(row.restartButton()->accessibleName(), u"Start a timer for Project 10");
    EXPECT_EQ(row.restartButton()->toolTip(), u"Start a timer for Project 10");
}

TEST_F(TimerViews, AnEntryWithAnErrorShowsItAndOffersRemoveInsteadOfPlay)
{
    AppModel& model = modelWith({});
    LocalEntry refused = entry("t", -1, today, 10, 100, ago(600));
    refused.error = QStringLiteral("Project is archived");
    // The error swaps the row's buttons: remove shows and play hides.
    EntryRow row(&model, refused, false);
    row.show();
    EXPECT_TRUE(child<ThemedText>(row, "error")->isVisible());
    EXPECT_EQ(child<ThemedText>(row, "error")->text(), u"Project is archived");
    // The error wraps to two lines at most, like the card's notes.
    EXPECT_EQ(child<ThemedText>(row, "error")->maxLines(), 2);
    EXPECT_FALSE(row.restartButton()->isVisible());
    EXPECT_TRUE(child<QAbstractButton>(row, "removeButton")->isVisible());
    EXPECT_EQ(child<QAbstractButton>(row, "removeButton")->text(), u"Remove");
    EXPECT_EQ(child<QAbstractButton>(row, "removeButton")->accessibleName(), u"Remove Project 10 from this computer");
}

TEST_F(TimerViews, TheTooltipShowsAProjectNameVerbatimEvenWhenItLooksLikeMarkup)
{
    AppModel& model = modelWith({});
    // Names with tags, an ampersand and entities, plus one plain name.
    for (const QString& name : { QStringLiteral("<Code> review"), QStringLiteral("R&D <b>2025</b>"),
             QStringLiteral("Logo &lt;new&gt;"), QStringLiteral("Project 10") }) {
        LocalEntry e = entry("t", 1, today, 10, 100, ago(600), 600);
        e.projectName = name;
        EntryRow row(&model, e, false);
        // What a tooltip shows: the text as rich text when it looks like some, otherwise as it is.
        const QString tip = row.restartButton()->toolTip();
        QTextDocument shown;
        // The row therefore has to escape a name that looks like markup. The parsed plain text
        // must equal the literal name, entities included.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), QStringLiteral("Start a timer for ") + name);
        // The accessible name is plain text and carries the name unchanged.
        EXPECT_EQ(row.restartButton()->accessibleName(), QStringLiteral("Start a timer for ") + name);
    }
}

TEST(EntryRowText, TheDetailLineAddsTheShortDateOnlyWhenAsked)
{
    LocalEntry e;
    e.clientName = QStringLiteral("Acme");
    e.taskName = QStringLiteral("Design review");
    e.spentDate = QStringLiteral("2025-11-20");
    // After a client, the task name's first letter is lowered. With no client the task keeps its
    // capital.
    EXPECT_EQ(EntryRow::detailText(e, false), u"Acme, design review");
    // When the date is asked for, a middle dot and the short weekday, day and month follow.
    EXPECT_EQ(EntryRow::detailText(e, true), u"Acme, design review \u00B7 Thu 20 Nov");
    e.clientName.clear();
    EXPECT_EQ(EntryRow::detailText(e, true), u"Design review \u00B7 Thu 20 Nov");
}

TEST_F(TimerViews, AnEarlierRowCutsItsClientAndTaskButNeverItsDate)
{
    LocalEntry earlier = entry("y", 2, yesterday, 20, 200, ago(86400));
    earlier.clientName = QStringLiteral("Northwind Traders Worldwide");
    earlier.taskName = QStringLiteral("Accessibility review and workshops");
    AppModel& model = modelWith({ earlier });
    EntryRow row(&model, earlier, true);
    // A width of 288 leaves too little room for the long client and task names.
    row.resize(288, row.sizeHint().height());
    row.show();
    // Posted layout requests run now, so the detail has its final width before its lines are
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString shown = child<ThemedText>(row, "detail")->lines(child<ThemedText>(row, "detail")->width()).value(0);
    // The first line keeps the date at its end and shows an ellipsis where the names were cut.
    EXPECT_TRUE(shown.endsWith(u" \u00B7 Tue 18 Nov")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'\u2026')) << shown.toStdString();
}

TEST_F(TimerViews, TheNamesHaveTheCardsWidthAboveTheClockAndTheStopButton)
{
    AppModel& model = modelWith({});
    // A name of 25 letters, its detail, and a timer of more than a hundred hours.
    LocalEntry running = entry("run", 1, today, 10, 100, ago(102 * 3600), 0, ago(102 * 3600));
    running.projectName = QStringLiteral("Quarterly Reporting Suite");
    running.clientName = QStringLiteral("Fabrikam Residences");
    running.taskName = QStringLiteral("Development");
    TimerCard card(&model, running);
    // The popover's width less its inset.
    card.resize(288, card.heightForWidth(288));
    card.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(card.clock()->text(), u"102:00:00");

    // Both names whole, on one line each.
    EXPECT_EQ(child<ThemedText>(card, "projectLabel")->lines(child<ThemedText>(card, "projectLabel")->width()),
        QStringList { running.projectName });
    EXPECT_EQ(child<ThemedText>(card, "detailLabel")->lines(child<ThemedText>(card, "detailLabel")->width()),
        QStringList { running.detail() });
    // The project label spans the card less the padding on both sides.
    EXPECT_EQ(child<ThemedText>(card, "projectLabel")->width(), 288 - 2 * TimerCard::padding);

    // Under them the clock, whole, and the stop button at the right edge.
    const auto inCard = [&](QWidget* widget) { return QRect(widget->mapTo(&card, QPoint()), widget->size()); };
    const QRect clock = inCard(card.clock());
    const QRect stop = inCard(card.stopButton());
    EXPECT_GT(clock.top(), inCard(child<ThemedText>(card, "detailLabel")).bottom());
    EXPECT_EQ(clock.left(), TimerCard::padding);
    EXPECT_GE(clock.width(), card.clock()->sizeHint().width());
    // QRect::right() is one less than the far edge, so right() + 1 is the stop button's outer
    // edge.
    EXPECT_EQ(stop.right() + 1, 288 - TimerCard::padding);
    EXPECT_LT(clock.right(), stop.left());

    // The clock is as wide as its digits in the heavy face, not a face stretched wider.
    QFont plain = Typo::clock();
    // AnyStretch removes any width stretch, so the digits are measured in the plain face.
    plain.setStretch(QFont::AnyStretch);
    const int digits = static_cast<int>(std::ceil(TabularDigits::width(plain, card.clock()->text())));
    // The check runs only when Typo has no expanded clock face; with one, the clock may be wider
    // than these digits.
    if (!Typo::hasExpandedFace(Typo::clock())) {
        EXPECT_LE(card.clock()->width(), digits);
    }
}

TEST_F(TimerViews, HiddenTheSectionFollowsNothingAndCatchesUpAsItIsShown)
{
    const LocalEntry done = entry("t", 1, today, 10, 100, ago(600), 2700);
    // A signed-in model. The section is not shown yet, so what it reports is the listing it built
    // when it was made.
    AppModel& model = ready({ done });
    TodaySection section(&model);
    const TodaySection::Listing before = section.shown();
    ASSERT_EQ(before.today.size(), 1);

    // Discarding the entry and letting 50 ms pass must leave the hidden section's listing and rows
    // unchanged.
    model.discard(done);
    pump(50ms);
    EXPECT_EQ(section.shown(), before);
    EXPECT_EQ(section.rows().size(), 1);

    // Up to date before anything is drawn.
    section.show();
    // show() brings the listing up to date straight away: no rows, the empty text and a zero
    // total.
    EXPECT_TRUE(section.shown().today.isEmpty());
    EXPECT_TRUE(section.rows().isEmpty());
    EXPECT_TRUE(child<QWidget>(section, "emptyText")->isVisible());
    EXPECT_EQ(child<ThemedText>(section, "total")->text(), u"0 min");
}

TEST_F(TimerViews, TheSectionFollowsTheLastStateOfATurnOnly)
{
    const LocalEntry done = entry("t", 1, today, 10, 100, ago(600), 2700);
    AppModel& model = ready({ done });
    TodaySection section(&model);
    section.show();
    // A QPointer tells whether this row survives, since a rebuilt row would be a different object.
    const QPointer<EntryRow> row = section.rows().value(0);
    ASSERT_TRUE(row);

    // Run and stopped again within one turn: the list ends as it began, so its row stays, and no
    // row was made for the moment in between.
    model.restart(done);
    // Restart and then stop before the turn ends, so the model's last state matches its first.
    model.stopTimer();
    ASSERT_FALSE(model.running());
    finishTurn();
    EXPECT_EQ(section.rows(), QList<EntryRow*> { row.data() });
    // Only one EntryRow child exists, so no row was made and dropped along the way.
    EXPECT_EQ(section.findChildren<EntryRow*>().size(), 1);
}
