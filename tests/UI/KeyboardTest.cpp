/*
 * Exercises keyboard and screen-reader use of the app's popover and kit widgets. It covers the Tab
 * order of the ready screen, Space, Return and Enter on buttons, the focus ring, focus moves on
 * the sign-in screen, Ctrl+Q, and the accessible roles, states and names of picker rows, entry
 * rows and sections. A final test checks the geometry of QuickAddView's plus sign. The
 * KeyboardTest fixture adds openPopover, which hosts a PopoverView in a FloatingPanel kept in
 * m_window, and tabRound, which records the accessible name at each Tab stop.
 */
#include "AccountFixture.h"

#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/PrimaryButton.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Kit/TextButton.h"
#include "UI/Screens/EntryRow.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/SignInView.h"
#include "UI/Screens/StartPicker.h"
#include "UI/Screens/TodaySection.h"
#include "support/KeyboardFocus.h"
#include "support/NamedChild.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// The popover's view in a floating panel, shown and active, as the tray opens it.
class KeyboardTest : public AccountViewTest {
protected:
    // Replaces any earlier panel. The view is parented to the panel, which therefore deletes it.
    // It uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function
    // that returns a reference.
    PopoverView& openPopover(AppModel& model)
    {
        m_window = std::make_unique<FloatingPanel>();
        auto* view = new PopoverView(&model, m_window.get());
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // SetFixedSize makes the panel take the view's size hint, as a popover sized by its
        // content.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(view);
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *view;
    }

    // Tab until the focus comes back to where it was, naming each stop.
    static QStringList tabRound(int most = 20)
    {
        // The loop stops once focus is back at the starting widget, after recording that stop, so
        // a full round ends with the starting widget's own name. `most` bounds the loop if focus
        // never comes back.
        const QWidget* start = QApplication::focusWidget();
        QStringList stops;
        for (int i = 0; i < most; ++i) {
            press(Qt::Key_Tab);
            stops.append(focusName());
            if (QApplication::focusWidget() == start)
                break;
        }
        return stops;
    }

    // Owns the panel, and through it the view, until the fixture is destroyed.
    std::unique_ptr<FloatingPanel> m_window;
};

} // namespace

TEST_F(KeyboardTest, TabGoesThroughTheReadyScreenTopToBottomAndRoundAgain)
{
    const LocalEntry done = entry(QStringLiteral("done"), 4, today, 20, 200, ago(7200));
    AppModel& model = ready({ done });
    openPopover(model);
    // The ready screen gives the quick-add field the keyboard on its own.
    ASSERT_TRUE(waitUntil([] { return focusName() == u"Type it like you say it"; }));

    // Sections that come after the screen was made take their place in the order all the same.
    model.startFromPicker(acmeLogo());
    model.setShowSettings(true);
    // Gives the view time to follow the new running timer and settings before tabbing through
    // them.
    pump(600ms);
    ASSERT_TRUE(model.running());

    // Eight stops, ending back on the field where the round began.
    EXPECT_EQ(tabRound(),
        (QStringList { QStringLiteral("Stop the timer"), QStringLiteral("Start a timer for Project 20"),
            QStringLiteral("Start a timer"), QStringLiteral("Open Quillmoor"), QStringLiteral("Settings"),
            QStringLiteral("Sign out"), QStringLiteral("Quit Quillmoor"), QStringLiteral("Type it like you say it") }));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), u"Quit Quillmoor");
    // Qt treats Tab with Shift as Backtab, so this also moves backwards.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), u"Sign out");

    // The stop button reached by the keyboard stops the timer.
    for (int i = 0; i < 8 && focusName() != u"Stop the timer"; ++i)
        press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusName(), u"Stop the timer");
    // Space on a focused button presses it.
    press(Qt::Key_Space);
    EXPECT_FALSE(model.running());
}

namespace {

// A field above a secondary and a primary button, shown and active.
struct ButtonRow {
    // The window is declared first and is destroyed last; the layout reparents the three widgets
    // into it, so it deletes them.
    QWidget window;
    QLineEdit* field = new QLineEdit;
    SecondaryButton* secondary = new SecondaryButton(QStringLiteral("Keep"));
    PrimaryButton* primary = new PrimaryButton(QStringLiteral("Sign in"));

    ButtonRow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(secondary);
        layout->addWidget(primary);
        showActive(window);
    }
};

} // namespace

TEST_F(KeyboardTest, SpaceReturnAndEnterPressTheFocusedButtonAndADisabledOneIgnoresThem)
{
    ButtonRow row;
    QLineEdit* field = row.field;
    SecondaryButton* secondary = row.secondary;
    PrimaryButton* primary = row.primary;
    QSignalSpy secondaryClicks(secondary, &QAbstractButton::clicked);
    QSignalSpy primaryClicks(primary, &QAbstractButton::clicked);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Each of the three keys must press the focused button once.
    const Case cases[] = { { Qt::Key_Space, Qt::NoModifier }, { Qt::Key_Return, Qt::NoModifier },
        { Qt::Key_Enter, Qt::KeypadModifier } };
    // TabFocusReason makes this count as keyboard focus.
    secondary->setFocus(Qt::TabFocusReason);
    for (const Case& c : cases) {
        const auto before = secondaryClicks.size();
        QTest::keyClick(secondary, c.key, c.modifiers);
        EXPECT_EQ(secondaryClicks.size(), before + 1) << "key " << c.key;
    }
    // A modified Return is someone else's shortcut.
    QTest::keyClick(secondary, Qt::Key_Return, Qt::ControlModifier);
    // Still three: Ctrl+Return did not press the button.
    EXPECT_EQ(secondaryClicks.size(), 3);

    primary->setFocus(Qt::TabFocusReason);
    // Disabled while it has focus, so neither key may click it.
    primary->setEnabled(false);
    QTest::keyClick(primary, Qt::Key_Return);
    QTest::keyClick(primary, Qt::Key_Space);
    EXPECT_EQ(primaryClicks.size(), 0);

    // A click presses without pulling the keyboard out of the field.
    field->setFocus();
    // Mouse clicks must not take focus from the field, yet still count as the fourth click.
    QTest::mouseClick(secondary, Qt::LeftButton);
    EXPECT_EQ(secondaryClicks.size(), 4);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(KeyboardTest, TheFocusRingShowsInTheThemesColourOnlyWhileTheButtonHasTheKeyboard)
{
    ButtonRow row;
    QLineEdit* field = row.field;
    SecondaryButton* secondary = row.secondary;
    PrimaryButton* primary = row.primary;
    field->setFocus();
    // The colours come from the environment the secondary button sits in.
    const Palette& palette = Environment::palette(secondary);

    // Along the top edge, halfway across: the secondary button's own border is a 1-wide line, the
    // ring is 2 wide at the edge; the primary button's ring lies 3 inside its fill.
    const auto secondaryEdge = [&] { return secondary->grab().toImage().pixelColor(secondary->width() / 2, 1); };
    const auto primaryRing = [&] { return primary->grab().toImage().pixelColor(primary->width() / 2, 4); };
    // The field has focus, so neither button has the keyboard yet.
    EXPECT_FALSE(secondary->showsFocusRing());
    EXPECT_NE(secondaryEdge(), palette.ink);
    // Unfocused, the primary button shows its fill colour at the ring's position.
    EXPECT_EQ(primaryRing(), palette.inkFill);

    // Tab from the field moves keyboard focus to the secondary button, the next in layout order.
    press(Qt::Key_Tab);
    ASSERT_TRUE(secondary->hasFocus());
    EXPECT_TRUE(secondary->showsFocusRing());
    EXPECT_EQ(secondaryEdge(), palette.ink);
    press(Qt::Key_Tab);
    ASSERT_TRUE(primary->hasFocus());
    EXPECT_FALSE(secondary->showsFocusRing());
    EXPECT_NE(secondaryEdge(), palette.ink);
    // When focused, the primary button's ring shows in onInk inside its fill.
    EXPECT_EQ(primaryRing(), palette.onInk);
}

TEST_F(KeyboardTest, OnTheSignedOutScreenReturnSignsInAndThenCancels)
{
    AppModel& model = launchSignedOut();
    PopoverView& popover = openPopover(model);
    auto* screen = qobject_cast<SignInView*>(popover.screen());
    ASSERT_NE(screen, nullptr);
    // The sign-in screen hands the keyboard to its primary button.
    ASSERT_TRUE(waitUntil([&] { return child<QAbstractButton>(screen, "primaryButton")->hasFocus(); }));
    // It is the only stop, so a single Tab comes back to it.
    EXPECT_EQ(tabRound(), QStringList { QStringLiteral("Sign in to Quillmoor") });

    // Return on the focused sign-in button starts the sign-in.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SigningIn; }));
    // The sign-in button is off while the browser has the sign-in: the keyboard is on Cancel.
    EXPECT_TRUE(child<QAbstractButton>(screen, "cancelButton")->hasFocus());
    // Return on Cancel goes back to signed out, and focus returns to the sign-in button.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    EXPECT_TRUE(child<QAbstractButton>(screen, "primaryButton")->hasFocus());
}

TEST_F(KeyboardTest, CtrlQQuitsFromTheSignedOutScreen)
{
    AppModel& model = launchSignedOut();
    PopoverView& popover = openPopover(model);
    int quits = 0;
    popover.setQuitAction([&] { ++quits; });
    // Waits until some widget has focus, so the key press has a receiver.
    ASSERT_TRUE(waitUntil([] { return QApplication::focusWidget() != nullptr; }));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

TEST_F(KeyboardTest, CtrlQQuitsFromTheReadyScreenWhileTheFieldHasTheKeyboard)
{
    AppModel& model = ready();
    PopoverView& popover = openPopover(model);
    int quits = 0;
    popover.setQuitAction([&] { ++quits; });
    ASSERT_TRUE(waitUntil([] { return focusName() == u"Type it like you say it"; }));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    // The Q must not be typed into the field's text.
    EXPECT_EQ(model.quickAddText(), QString());
}

TEST_F(KeyboardTest, TheArrowsTellScreenReadersWhichPickerRowIsSelected)
{
    AppModel& model = ready();
    StartPicker& picker = openPicker(model);
    const QList<QAbstractButton*> rows = picker.rows();
    ASSERT_EQ(rows.size(), 3);
    // Asks afresh each time, so every call reads the row's current state.
    const auto state = [&](int row) { return QAccessible::queryAccessibleInterface(rows[row])->state(); };
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(rows[0]);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), StartPicker::rowLabel(picker.options()[0]));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows[0]->parentWidget())->role(), QAccessible::List);
    // Selected from the start, but the keyboard is the field's until the arrows move.
    EXPECT_TRUE(state(0).selectable);
    EXPECT_TRUE(state(0).selected);
    EXPECT_FALSE(state(0).focused);

    // Down in the search field moves the selection to the second row, which also reads as focused.
    QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Down);
    EXPECT_FALSE(state(0).selected || state(0).focused);
    EXPECT_TRUE(state(1).selected && state(1).focused);
    EXPECT_FALSE(state(2).selected || state(2).focused);
    QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Up);
    EXPECT_TRUE(state(0).selected && state(0).focused);
    EXPECT_FALSE(state(1).selected || state(1).focused);

    // The keyboard leaves the field: the row stays selected but no longer reads as focused.
    picker.notesField()->setFocused(true);
    ASSERT_TRUE(waitUntil([&] { return !picker.searchField()->isFocused(); }));
    EXPECT_TRUE(state(0).selected);
    EXPECT_FALSE(state(0).focused);

    // A screen reader's press starts the row.
    const PairOption third = picker.options()[2];
    // A screen reader's press action on the third row must start a timer for that row's project
    // and task.
    QAccessible::queryAccessibleInterface(rows[2])->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(model.running());
    EXPECT_EQ(model.running()->projectId, third.projectId);
    EXPECT_EQ(model.running()->taskId, third.taskId);
}

TEST_F(KeyboardTest, ThePopoverAndTheEntryRowsHaveNames)
{
    // 6300 seconds is 105 minutes, which the row's name reads as 1 hour 45 minutes.
    const LocalEntry done = entry(QStringLiteral("done"), 4, today, 20, 200, ago(7200), 6300);
    AppModel& model = ready({ done });
    PopoverView& popover = openPopover(model);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&popover)->text(QAccessible::Name), u"Quillmoor");

    const QList<TodaySection*> sections = popover.findChildren<TodaySection*>();
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections[0]->rows().size(), 1);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(sections[0]->rows()[0]);
    // Grouping lets the row carry a name while its button stays a separate child.
    EXPECT_EQ(row->role(), QAccessible::Grouping);
    EXPECT_EQ(row->text(QAccessible::Name), u"Entry: Project 20, Client 2, task 200, 1 hour 45 minutes");
    // Its button stays reachable inside it.
    EXPECT_GE(row->childCount(), 1);
}

namespace {

// The names a screen reader finds in the tree under `node`, depth first.
QStringList accessibleNames(QAccessibleInterface* node)
{
    // Depth first: the node's own name, then each child's subtree in order. Children the interface
    // returns as null are skipped.
    QStringList names { node->text(QAccessible::Name) };
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i))
            names += accessibleNames(child);
    }
    return names;
}

} // namespace

TEST_F(KeyboardTest, ScreenReadersFindOnlyWhatIsShown)
{
    // A day with three entries: no empty-day line and no earlier entries, both made and hidden.
    AppModel& model = ready({ entry(QStringLiteral("a"), 4, today, 20, 200, ago(7200)),
        entry(QStringLiteral("b"), 5, today, 10, 100, ago(3600)),
        entry(QStringLiteral("c"), 6, today, 10, 100, ago(1800)) });
    PopoverView& popover = openPopover(model);
    auto* section = popover.findChild<TodaySection*>();
    ASSERT_NE(section, nullptr);
    ASSERT_FALSE(child<QWidget>(section, "emptyText")->isVisible());
    ASSERT_FALSE(child<QWidget>(section, "earlierHeading")->isVisible());
    // Walks from the panel itself, so the tree covers everything a screen reader can reach in the
    // window.
    const QStringList names = accessibleNames(QAccessible::queryAccessibleInterface(m_window.get()));
    EXPECT_FALSE(names.contains(QStringLiteral("Nothing tracked yet today."))) << names.join(u'|').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Earlier"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Today"))) << names.join(u'|').toStdString();

    // Once there is something to show, it is there.
    model.discard(model.entries().first());
    model.discard(model.entries().first());
    model.discard(model.entries().first());
    // Lets the section follow the now empty day before checking.
    finishTurn();
    ASSERT_TRUE(child<QWidget>(section, "emptyText")->isVisible());
    EXPECT_TRUE(accessibleNames(QAccessible::queryAccessibleInterface(m_window.get()))
                    .contains(QStringLiteral("Nothing tracked yet today.")));
}

TEST_F(KeyboardTest, ThePickersListHasAName)
{
    AppModel& model = ready();
    StartPicker& picker = openPicker(model);
    // The rows' parent widget is what screen readers present as the list.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker.rows().first()->parentWidget());
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), u"Projects and tasks");
}

TEST(PlusSign, TheBarsAreCutOutWhereTheyCrossToo)
{
    const QRectF circle(0, 0, 14, 14);
    // A 14×14 circle has its centre at (7, 7) and a radius of 7.
    const QPainterPath sign = QuickAddView::plusCircle(circle);
    const QPointF centre = circle.center();
    struct Case {
        const char* where;
        QPointF point;
        bool painted;
    };
    // Points 3 along either bar lie inside the cut-out. The disc shows at (3, 3) off-centre and
    // 5.5 along a bar, past the bar's end. The corner point (0.5, 0.5) is about 9.2 from the
    // centre, outside the radius of 7.
    const Case cases[] = {
        { "the centre, where the bars cross", centre, false },
        { "on the horizontal bar", centre + QPointF(3, 0), false },
        { "on the vertical bar", centre + QPointF(0, -3), false },
        { "the disc beside the bars", centre + QPointF(3, 3), true },
        { "the disc past the end of a bar", centre + QPointF(5.5, 0), true },
        { "outside the circle", QPointF(0.5, 0.5), false },
    };
    // QPainterPath::contains follows the path's fill rule, so the cut-out bars count as unpainted.
    for (const Case& c : cases)
        EXPECT_EQ(sign.contains(c.point), c.painted) << c.where;
}
