/*
 * Drives the views' buttons, clicks and keys against a signed-in model. Afterwards it checks the
 * model's entries, outbox, running timer and picker state. Views that should go away are connected
 * to deleteLater() through the model's signals. deleted() then flushes the pending deletions
 * before reading a QPointer, so a test can show that a view is removed once its subject is gone.
 * finishTurn() comes before reading the section's rows in the tests where the click's change must
 * reach them.
 */
#include "ViewFixture.h"

#include "App/IdleMonitor.h"
#include "UI/Kit/InputField.h"
#include "UI/Screens/EntryRow.h"
#include "UI/Screens/IdlePromptCard.h"
#include "UI/Screens/StartPicker.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Screens/TodaySection.h"
#include "support/NamedChild.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

// What the views' buttons and keys do to the signed-in model. The hosts remove a view whose
// subject went away with deleteLater(), as the views ask; these tests do the same.
namespace {

using ViewActions = ViewTest;

// Whether the object is gone, once the deletions waiting for the event loop have run.
template <typename View> bool deleted(const QPointer<View>& object)
{
    // deleteLater() only posts an event; sending the posted DeferredDelete events runs the
    // deletion now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
}

} // namespace

TEST_F(ViewActions, TheStopButtonStopsTheRunningTimer)
{
    // The timer has run 600 s, which stopping must log.
    AppModel& model = ready({ entry("RUN", 12, today, 10, 100, ago(600), 0, ago(600)) });
    auto* card = new TimerCard(&model, *model.running());
    // Deletes the card once no timer runs, as its host would.
    QObject::connect(&model, &AppModel::entriesChanged, card, [&] {
        if (!model.running())
            card->deleteLater();
    });
    QPointer<TimerCard> alive(card);
    card->show();
    QTest::mouseClick(card->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(model.running());
    ASSERT_EQ(model.outbox().size(), 1);
    // Stopping queues exactly one stop operation and records the 600 s on the entry.
    EXPECT_EQ(model.outbox()[0].action, OpAction::stop());
    EXPECT_EQ(model.entries()[0].seconds, 600);
    EXPECT_TRUE(deleted(alive));
}

TEST_F(ViewActions, PlayRestartsTodaysEntryInPlaceAndItsRowLeavesTheList)
{
    AppModel& model = ready({ entry("T", 5, today, 10, 100, ago(3000), 1800) });
    TodaySection section(&model);
    section.show();
    QPointer<EntryRow> row = section.rows().value(0);
    ASSERT_TRUE(row);
    QTest::mouseClick(row->restartButton(), Qt::LeftButton);
    finishTurn();
    ASSERT_TRUE(model.running());
    EXPECT_EQ(model.running()->key, u"T");
    // Restarting in place keeps the key and sets runningSince 1800 s back, so the clock resumes
    // from the time already logged.
    EXPECT_EQ(model.running()->runningSince, now().addSecs(-1800));
    // The running entry leaves the rows for the card, and its old row is deleted.
    EXPECT_TRUE(section.rows().isEmpty());
    // A timer runs: the day is not empty.
    EXPECT_FALSE(child<QWidget>(section, "emptyText")->isVisible());
    EXPECT_TRUE(deleted(row));
}

TEST_F(ViewActions, PlayOnAnEarlierEntryStartsANewTimerForTheSameWork)
{
    // Yesterday's entry with notes; its row shows the date.
    LocalEntry old = entry("Y", 7, yesterday, 10, 100, ago(90000), 3600);
    old.notes = QStringLiteral("sketches");
    AppModel& model = ready({ old });
    TodaySection section(&model);
    section.show();
    ASSERT_EQ(section.rows().size(), 1);
    ASSERT_TRUE(section.rows()[0]->showsDate());
    QTest::mouseClick(section.rows()[0]->restartButton(), Qt::LeftButton);
    ASSERT_TRUE(model.running());
    // An earlier entry is not reopened. Instead a new entry with its own key, dated today, copies
    // the project and notes, which leaves two entries.
    EXPECT_NE(model.running()->key, u"Y");
    EXPECT_EQ(model.running()->spentDate, today);
    EXPECT_EQ(model.running()->projectId, 10);
    EXPECT_EQ(model.running()->notes, u"sketches");
    EXPECT_EQ(model.entries().size(), 2);
}

TEST_F(ViewActions, RemoveDropsARefusedEntryTheServerNeverSaw)
{
    // A refused entry, whose row offers remove instead of play.
    LocalEntry refused = entry("BAD", -1, today, 10, 100, ago(600));
    refused.error = QStringLiteral("Project is archived");
    AppModel& model = ready({ refused });
    TodaySection section(&model);
    section.show();
    ASSERT_EQ(section.rows().size(), 1);
    QTest::mouseClick(child<QAbstractButton>(section.rows()[0], "removeButton"), Qt::LeftButton);
    finishTurn();
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(section.rows().isEmpty());
    // Nothing goes to the server for it.
    letSyncRun();
    // No write is described once sync has run, so the removal stayed on this computer.
    EXPECT_EQ(describedWrites(), QStringList());
    EXPECT_TRUE(child<QWidget>(section, "emptyText")->isVisible());
}

TEST_F(ViewActions, ReturnAtOnceStartsTheFirstOptionAndClosesThePicker)
{
    AppModel& model = ready();
    StartPicker* picker = &openPicker(model);
    // Opening the picker puts the keyboard in the search field.
    ASSERT_TRUE(picker->searchField()->isFocused());
    // The first option is read before Return so it can be compared with the timer that starts.
    const PairOption first = model.pickerOptions().value(0);
    QTest::keyClick(picker->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(model.running());
    EXPECT_EQ(PairOption::pairKey(model.running()->projectId, model.running()->taskId), first.id());
    EXPECT_EQ(model.running()->notes, QString());
    // The timer starts with no notes, and the picker is turned off.
    EXPECT_FALSE(model.showPicker());
}

TEST_F(ViewActions, ReturnInTheNotesStartsTheSelectedRowWithTheNotes)
{
    AppModel& model = ready();
    StartPicker* picker = &openPicker(model);
    ASSERT_TRUE(picker->searchField()->isFocused());
    // Down moves the selection to the second option.
    QTest::keyClick(picker->searchField()->lineEdit(), Qt::Key_Down);
    const PairOption second = picker->options().value(1);
    picker->notesField()->setFocused(true);
    // Leading and trailing spaces are trimmed from the notes, and the picker's notes are cleared
    // once the timer starts.
    QTest::keyClicks(picker->notesField()->lineEdit(), QStringLiteral("  first pass "));
    QTest::keyClick(picker->notesField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(model.running());
    EXPECT_EQ(PairOption::pairKey(model.running()->projectId, model.running()->taskId), second.id());
    EXPECT_EQ(model.running()->notes, u"first pass");
    EXPECT_EQ(model.pickerNotes(), QString());
}

TEST_F(ViewActions, ClickingARowStartsThatRowWhateverIsSelected)
{
    AppModel& model = ready();
    model.setShowPicker(true);
    // The ready screen drops the picker once it is turned off.
    auto* picker = new StartPicker(&model);
    QObject::connect(&model, &AppModel::showPickerChanged, picker, [&] {
        if (!model.showPicker())
            picker->deleteLater();
    });
    QPointer<StartPicker> alive(picker);
    // Large enough for at least three rows to be laid out.
    picker->resize(320, 400);
    picker->show();
    ASSERT_GE(picker->rows().size(), 3);
    const PairOption third = picker->options()[2];
    // Clicking the third row starts its pair, whatever the selection is.
    QTest::mouseClick(picker->rows()[2], Qt::LeftButton);
    ASSERT_TRUE(model.running());
    EXPECT_EQ(PairOption::pairKey(model.running()->projectId, model.running()->taskId), third.id());
    EXPECT_TRUE(deleted(alive));
}

TEST_F(ViewActions, KeepAndDropAnswerTheAwayQuestion)
{
    for (const bool drop : { false, true }) {
        // Drops the previous pass's model before a new one is made.
        m_model.reset();
        AppModel& model = ready({ entry("RUN", 12, today, 10, 100, ago(3600), 0, ago(3600)) });
        // Reports an absence from 30 minutes ago until now, which leaves a question pending.
        Q_EMIT model.idleMonitor().away(AwayPeriod { ago(1800), now() });
        ASSERT_TRUE(model.pendingIdle()) << drop;
        // The away-time panel goes when the question is answered.
        auto* card = new IdlePromptCard(&model, *model.pendingIdle());
        QObject::connect(&model, &AppModel::idlePromptToggled, card, [card](bool show) {
            if (!show)
                card->deleteLater();
        });
        QPointer<IdlePromptCard> alive(card);
        card->show();
        QTest::mouseClick(
            drop ? child<QAbstractButton>(card, "dropButton") : child<QAbstractButton>(card, "keepButton"),
            Qt::LeftButton);
        EXPECT_FALSE(model.pendingIdle()) << drop;
        // Dropping stops the old entry where the absence began and starts a new one from now.
        EXPECT_EQ(model.entries().size(), drop ? 2 : 1) << drop;
        ASSERT_TRUE(model.running()) << drop;
        // Keep leaves the original entry running. Drop leaves a new one running alongside the
        // stopped original.
        EXPECT_EQ(model.running()->key == u"RUN", !drop) << drop;
        EXPECT_TRUE(deleted(alive)) << drop;
    }
}
