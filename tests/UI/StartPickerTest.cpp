/*
 * Tests StartPicker, the list used to pick a project and task pair to start a timer. The first
 * test checks the static selection arithmetic; the others open the widget on a model with a small
 * catalog through the fixture. They send keys to the search field's line edit, the list and the
 * notes field. They then read back the model's query, notes, options, picker visibility and
 * running timer, to check that the field, rows and selection stay in step with it. This includes
 * when rows are rebuilt after a turn of the event loop or a server refresh.
 */
#include "ViewFixture.h"

#include "App/ScriptedServer.h"

#include "UI/Kit/InputField.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/StartPicker.h"
#include "support/NamedChild.h"
#include "support/RecordIds.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// Four pairs, listed by client name while none has been used.
Catalog pickerCatalog()
{
    // Three projects and four tasks give the pairs the tests expect as ids, 10:100, 20:200, 20:201
    // and 30:300, read as project then task.
    return Catalog { {
        project(10, QStringLiteral("Logo"), QStringLiteral("Acme"), { task(100, QStringLiteral("Design")) }),
        project(20, QStringLiteral("Website"), QStringLiteral("Birch"),
            { task(200, QStringLiteral("Build")), task(201, QStringLiteral("Copy")) }),
        project(30, QStringLiteral("Audit"), QStringLiteral("Cedar"), { task(300, QStringLiteral("Review")) }),
    } };
}

class Picker : public ViewTest {
protected:
    // Each press is a real key click on the search field's line edit, so it goes through the
    // picker's own key handling just as typing would.
    static void press(StartPicker& picker, Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(picker.searchField()->lineEdit(), key);
    }
};

} // namespace

TEST(PickerSelection, ArrowsMoveWithinTheRows)
{
    // Each case gives a selection, a row count and the expected results of moveDown and moveUp.
    struct Case {
        int selection;
        qsizetype count;
        int down;
        int up;
    };
    // moveDown caps at count - 1 and gives 0 with no rows; moveUp stops at 0 and ignores count, so
    // 6 of 3 goes down to 2 and up to 5.
    const Case cases[] = {
        { 0, 4, 1, 0 },
        { 2, 4, 3, 1 },
        { 3, 4, 3, 2 },
        { 0, 0, 0, 0 },
        { 0, 1, 0, 0 },
        // Past the end after the options shrank: Down comes back to the last row, Up one step.
        { 6, 3, 2, 5 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartPicker::moveDown(c.selection, c.count), c.down) << c.selection << " of " << c.count;
        EXPECT_EQ(StartPicker::moveUp(c.selection), c.up) << c.selection << " of " << c.count;
    }
}

TEST_F(Picker, OpeningPutsTheKeyboardInTheSearchField)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    EXPECT_TRUE(picker.searchField()->isFocused());
    EXPECT_TRUE(picker.searchField()->lineEdit()->hasFocus());
    // The notes field's accessible name drops the "(optional)" that its placeholder shows.
    EXPECT_EQ(picker.searchField()->placeholder(), u"Search projects and tasks");
    EXPECT_EQ(picker.searchField()->accessibleName(), u"Search projects and tasks");
    EXPECT_EQ(picker.notesField()->placeholder(), u"Notes (optional)");
    EXPECT_EQ(picker.notesField()->accessibleName(), u"Notes");
}

TEST_F(Picker, TheRowsAreTheModelsOptionsInOrder)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    EXPECT_EQ(ids(picker.options()), (QStringList { "10:100", "20:200", "20:201", "30:300" }));
    ASSERT_EQ(picker.rows().size(), 4);
    // A row's accessible name joins project, task and client; row 1 is Website's Build for Birch.
    EXPECT_EQ(picker.rows()[1]->accessibleName(), u"Start a timer for Website, Build, Birch");
    EXPECT_FALSE(child<ThemedText>(picker, "emptyLine")->isVisible());
    EXPECT_EQ(picker.selection(), 0);
}

TEST_F(Picker, TheArrowsMoveTheSelectionAndStopAtTheEnds)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    ASSERT_TRUE(picker.searchField()->isFocused());
    // Up at row 0 stays at 0; two Downs reach 2, and five more stop at 3, the last of four rows.
    press(picker, Qt::Key_Up);
    EXPECT_EQ(picker.selection(), 0);
    press(picker, Qt::Key_Down, 2);
    EXPECT_EQ(picker.selection(), 2);
    press(picker, Qt::Key_Down, 5);
    EXPECT_EQ(picker.selection(), 3);
    press(picker, Qt::Key_Up);
    EXPECT_EQ(picker.selection(), 2);
    // The keys stay in the field: the cursor did not move and nothing reached the window.
    EXPECT_EQ(picker.searchField()->text(), QString());
}

TEST_F(Picker, TabTakesTheKeyboardToTheListWhoseKeysStartTheSelectedRow)
{
    // Down Down Tab, then the key that starts: one current row, whichever key it is.
    for (const Qt::Key start : { Qt::Key_Space, Qt::Key_Return }) {
        SCOPED_TRACE(start == Qt::Key_Space ? "Space" : "Return");
        AppModel& model = modelWith({}, pickerCatalog());
        StartPicker& picker = openPicker(model);
        press(picker, Qt::Key_Down, 2);
        QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Tab);
        ASSERT_TRUE(picker.list()->hasFocus());
        EXPECT_EQ(picker.selection(), 2);
        // No row is a stop of its own, and the selected one shows where the keyboard is.
        for (QAbstractButton* row : picker.rows())
            EXPECT_FALSE(row->hasFocus());
        // The rows are cast to PressableButton to read the focus ring; only the selected row, 2,
        // shows it.
        EXPECT_TRUE(static_cast<PressableButton*>(picker.rows()[2])->showsFocusRing());
        EXPECT_FALSE(static_cast<PressableButton*>(picker.rows()[0])->showsFocusRing());

        const PairOption third = picker.options()[2];
        QTest::keyClick(picker.list(), start);
        ASSERT_TRUE(model.running());
        EXPECT_EQ(model.running()->projectId, third.projectId);
        EXPECT_EQ(model.running()->taskId, third.taskId);
        // Resets m_picker before the next round opens a new picker.
        m_picker.reset();
    }
}

TEST_F(Picker, InTheListTheArrowsMoveTheSelectionAndTabGoesOnToTheNotes)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Tab);
    ASSERT_TRUE(picker.list()->hasFocus());
    // Down, Down, Up from row 0 leaves the selection at 1.
    QTest::keyClick(picker.list(), Qt::Key_Down);
    QTest::keyClick(picker.list(), Qt::Key_Down);
    QTest::keyClick(picker.list(), Qt::Key_Up);
    EXPECT_EQ(picker.selection(), 1);
    // Screen readers hear the selected row as the focus.
    const QAccessible::State state = QAccessible::queryAccessibleInterface(picker.rows()[1])->state();
    EXPECT_TRUE(state.selected && state.focused);

    // Tab leaves the list for the notes and takes the ring off the row; Shift+Backtab returns to
    // the list with the selection still at 1.
    QTest::keyClick(picker.list(), Qt::Key_Tab);
    EXPECT_TRUE(picker.notesField()->isFocused());
    EXPECT_FALSE(static_cast<PressableButton*>(picker.rows()[1])->showsFocusRing());
    QTest::keyClick(picker.notesField()->lineEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(picker.list()->hasFocus());
    EXPECT_EQ(picker.selection(), 1);
}

TEST_F(Picker, TypingSearchesAndSelectsTheBestMatchAgain)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    ASSERT_TRUE(picker.searchField()->isFocused());
    press(picker, Qt::Key_Down, 3);
    QTest::keyClicks(picker.searchField()->lineEdit(), QStringLiteral("web"));
    // The rows follow the query only once the turn ends, so finishTurn runs before the checks.
    finishTurn();
    EXPECT_EQ(model.pickerQuery(), u"web");
    // Typing resets the selection to the best match at 0, even though Down had moved it to 3.
    EXPECT_EQ(picker.selection(), 0);
    EXPECT_EQ(ids(picker.options()), ids(model.pickerOptions()));
    EXPECT_EQ(ids(picker.options()), (QStringList { "20:200", "20:201" }));
    EXPECT_EQ(picker.rows().size(), 2);

    // The model's query shows in the field.
    model.setPickerQuery(QStringLiteral("audit"));
    finishTurn();
    EXPECT_EQ(picker.searchField()->text(), u"audit");
    EXPECT_EQ(ids(picker.options()), QStringList { "30:300" });
}

TEST_F(Picker, WithoutOptionsItSaysWhy)
{
    // The two empty states give different texts: an empty catalog, and a query that matches
    // nothing.
    AppModel& empty = modelWith({}, {});
    StartPicker& picker = openPicker(empty);
    EXPECT_TRUE(picker.rows().isEmpty());
    EXPECT_TRUE(child<ThemedText>(picker, "emptyLine")->isVisible());
    EXPECT_EQ(child<ThemedText>(picker, "emptyLine")->text(),
        u"You're not on any project yet. An administrator adds you in Quillmoor.");

    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& other = openPicker(model);
    model.setPickerQuery(QStringLiteral("zzzz"));
    finishTurn();
    EXPECT_TRUE(other.rows().isEmpty());
    EXPECT_TRUE(child<ThemedText>(other, "emptyLine")->isVisible());
    EXPECT_EQ(child<ThemedText>(other, "emptyLine")->text(), u"No project or task matches.");
}

TEST_F(Picker, TheNotesAreTheModels)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    picker.notesField()->setFocused(true);
    QTest::keyClicks(picker.notesField()->lineEdit(), QStringLiteral("call"));
    EXPECT_EQ(model.pickerNotes(), u"call");
    model.setPickerNotes(QStringLiteral("other"));
    EXPECT_EQ(picker.notesField()->text(), u"other");
}

TEST_F(Picker, EscapeInEitherFieldAndCancelCloseThePickerAndForgetTheTexts)
{
    AppModel& model = modelWith({}, pickerCatalog());
    // Round 0 presses Escape in the notes, round 1 presses Escape in the search field, round 2
    // clicks Cancel; the picker is reopened on the same model each round.
    for (int way = 0; way < 3; ++way) {
        StartPicker& picker = openPicker(model);
        model.setPickerQuery(QStringLiteral("web"));
        finishTurn();
        model.setPickerNotes(QStringLiteral("call"));
        if (way == 0) {
            picker.notesField()->setFocused(true);
            QTest::keyClick(picker.notesField()->lineEdit(), Qt::Key_Escape);
        } else if (way == 1) {
            picker.searchField()->setFocused(true);
            QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(child<QAbstractButton>(picker, "cancelButton"), Qt::LeftButton);
        }
        EXPECT_FALSE(model.showPicker()) << way;
        EXPECT_EQ(model.pickerQuery(), QString()) << way;
        EXPECT_EQ(model.pickerNotes(), QString()) << way;
    }
}

TEST_F(Picker, EscapeElsewhereInTheWindowClosesItToo)
{
    AppModel& model = modelWith({}, pickerCatalog());
    QWidget window;
    // The layout parents both widgets to window, so they are destroyed with it at the end of the
    // test.
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    layout->addWidget(other);
    model.setShowPicker(true);
    layout->addWidget(new StartPicker(&model));
    showActive(window);
    // Focus is on a line edit outside the picker, yet Escape there still closes it.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_FALSE(model.showPicker());
}

TEST_F(Picker, ASelectionLeftPastTheRowsByARefreshStartsNothingUntilAnArrowBringsItBack)
{
    AppModel& model = ready();
    StartPicker& picker = openPicker(model);
    ASSERT_TRUE(picker.searchField()->isFocused());
    // The ready model offers three pairs before any refresh.
    ASSERT_EQ(picker.options().size(), 3);
    press(picker, Qt::Key_Down, 2);
    ASSERT_EQ(picker.selection(), 2);

    // The launch's refresh comes back with a single pair: the options shrink, the query stays.
    ScriptedServer server;
    server.install(*m_services.transport);
    m_services.transport->setHolding(false);
    m_services.transport->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model.catalog().projects.size() == 1; }));
    ASSERT_EQ(ids(picker.options()), QStringList { "10:100" });
    // The selection stays at 2, past the one remaining row.
    EXPECT_EQ(picker.selection(), 2);
    // The timer's start waits on its way to the server.
    m_services.transport->setHolding(true);

    // Return with the selection past the rows starts nothing, and the picker stays open.
    QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(model.running());
    EXPECT_TRUE(model.showPicker());

    // moveDown(2, 1) gives 0, bringing the selection back onto the only row, so Return now starts
    // project 10 and closes the picker.
    press(picker, Qt::Key_Down);
    EXPECT_EQ(picker.selection(), 0);
    QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(model.running());
    EXPECT_EQ(model.running()->projectId, 10);
    EXPECT_FALSE(model.showPicker());
}

TEST_F(Picker, ReturnRightAfterTypingStartsTheBestMatchOfWhatWasTyped)
{
    AppModel& model = ready({}, true);
    model.setShowPicker(true);
    StartPicker picker(&model);
    showActive(picker);
    ASSERT_TRUE(waitUntil([&] { return picker.searchField()->isFocused(); }));
    // Typed faster than the rows follow: the keys come before the end of the turn.
    QTest::keyClicks(picker.searchField()->lineEdit(), QStringLiteral("website"));
    QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(model.running());
    EXPECT_EQ(model.running()->projectId, 20);
}

TEST_F(Picker, RowsThatANarrowerSearchDropsGoAwayOnceTheEventLoopRuns)
{
    AppModel& model = modelWith({}, pickerCatalog());
    StartPicker& picker = openPicker(model);
    ASSERT_TRUE(picker.searchField()->isFocused());
    // A QPointer to row 3 becomes null once that row is deleted.
    const QPointer<QAbstractButton> dropped = picker.rows().value(3);
    ASSERT_TRUE(dropped);
    QTest::keyClicks(picker.searchField()->lineEdit(), QStringLiteral("web"));
    finishTurn();
    ASSERT_EQ(picker.rows().size(), 2);
    // Sending DeferredDelete runs the pending deletions of the dropped rows; rows() already
    // reports 2 both before and after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(picker.rows().size(), 2);
}
