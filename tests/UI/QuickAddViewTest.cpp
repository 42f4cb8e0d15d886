/*
 * Tests QuickAddView, the field where a spoken-style sentence becomes chips, candidate projects
 * and a saved entry. QuickAddView::content is checked as a pure function of the text, the parse
 * context, whether a timer runs and whether the shortcut is shown. The other tests place a real
 * view in a Host window and drive it through the model's setQuickAddText or through key and mouse
 * events on its QLineEdit. They then call finishTurn before reading the result. The chip and
 * candidate rows sit in Presence slots, so checks of position and height first wait for those
 * slots' animations to end.
 */
#include "AccountFixture.h"

#include "Core/AppLanguage.h"
#include "UI/Kit/ChipView.h"
#include "UI/Kit/ChipsRow.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/Presence.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// Design belongs to both projects, so a sentence naming only "design" is ambiguous. Review is only
// in Logo and Build is only in Website.
const CatalogTask design { 1, QStringLiteral("Design"), true };
const CatalogTask review { 2, QStringLiteral("Review"), true };
const CatalogTask build { 3, QStringLiteral("Build"), true };
// Acme is Logo's client name; it shows in the chip "Acme · Logo".
const CatalogProject logo { 10, QStringLiteral("Logo"), std::nullopt, 1, QStringLiteral("Acme"), { design, review } };
const CatalogProject website { 20, QStringLiteral("Website"), std::nullopt, 2, QStringLiteral("Globex"),
    { design, build } };

Catalog quickAddCatalog()
{
    return Catalog { { logo, website } };
}

// A fixed today keeps relative-date chips such as "Today" and "Yesterday" stable whatever day the
// tests run.
ParseContext context()
{
    ParseContext c;
    c.today = QStringLiteral("2025-11-19");
    c.catalog = quickAddCatalog();
    return c;
}

// Reduces chips to their labels so that whole lists can be compared with a single EXPECT_EQ.
QStringList labels(const QList<Chip>& chips)
{
    QStringList all;
    for (const Chip& chip : chips)
        all.append(chip.label);
    return all;
}

// Reduces candidates to their project names, in order, for the same kind of comparison.
QStringList projects(const QList<Candidate>& candidates)
{
    QStringList all;
    for (const Candidate& candidate : candidates)
        all.append(candidate.projectName);
    return all;
}

// A window that holds the view the way the popover or the panel does, and records the keys that
// reach it.
class Host : public QWidget {
public:
    // The layout parents the view to the host, so the host owns it. The stretch keeps the view at
    // its own height at the top, so view.height() measures the view alone.
    explicit Host(QuickAddView* view)
        : view(view)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(view);
        layout->addStretch(1);
        resize(288, 240);
    }

    // A failing ASSERT here leaves only this helper; the calling test carries on.
    void showActive()
    {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }

    QuickAddView* view;
    QList<int> keysSeen;

protected:
    // Key presses the view does not accept propagate to this parent and are recorded here; the
    // Escape tests read keysSeen to see what the view let through.
    void keyPressEvent(QKeyEvent* event) override { keysSeen.append(event->key()); }
};

class QuickAddViewTest : public AccountViewTest {
protected:
    // The catalog is persisted state, so the model's parse context holds the two projects from the
    // start.
    AppModel& launchWithCatalog()
    {
        PersistedState state;
        state.catalog = quickAddCatalog();
        return launchReady(state);
    }

    // The view in a window of its own, shown and active.
    Host& showView(bool showsShortcut, std::function<void()> onEscape = {})
    {
        // Assigning a new Host destroys the previous one and the view inside it. An empty onEscape
        // is the popover's setup; a callable is the panel's.
        m_host = std::make_unique<Host>(new QuickAddView(m_model.get(), showsShortcut, std::move(onEscape)));
        m_host->showActive();
        return *m_host;
    }

    // The QLineEdit inside the field, which is where QTest sends its key events.
    QLineEdit* edit() const { return m_host->view->field()->lineEdit(); }

    std::unique_ptr<Host> m_host;
};

} // namespace

TEST_F(QuickAddViewTest, ChipsAndCandidatesFollowTheSentence)
{
    struct Case {
        QString text;
        bool running;
        QStringList chips;
        QStringList candidates;
    };
    // Each case gives a sentence and the timer state, with the chip labels and candidate project
    // names expected in order. The empty sentence yields neither chips nor candidates.
    const Case cases[] = {
        { QString(), false, {}, {} },
        { QStringLiteral("2h acme logo yesterday"), false,
            { QStringLiteral("2 h"), QStringLiteral("Acme · Logo"), QStringLiteral("Design"),
                QStringLiteral("Yesterday") },
            {} },
        // Both projects have a design task: the user chooses.
        { QStringLiteral("2h design"), false,
            { QStringLiteral("2 h"), QStringLiteral("Which project?"), QStringLiteral("Today") },
            { QStringLiteral("Logo"), QStringLiteral("Website") } },
        // A sentence that names nothing of the catalog offers nothing to choose.
        { QStringLiteral("2h zebra"), false,
            { QStringLiteral("2 h"), QStringLiteral("Pick a project"), QStringLiteral("Today"),
                QStringLiteral("“zebra”") },
            {} },
        { QStringLiteral("stop"), false, { QStringLiteral("No timer is running") }, {} },
        { QStringLiteral("stop"), true, { QStringLiteral("Stop the timer") }, {} },
    };
    for (const Case& c : cases) {
        // The last argument asks for the shortcut to be shown; it affects only showsKeyCap, not
        // the chips.
        const QuickAddView::Content content = QuickAddView::content(c.text, context(), c.running, true);
        // Streaming the sentence into the failure message tells which case failed.
        EXPECT_EQ(labels(content.chips), c.chips) << c.text.toStdString();
        EXPECT_EQ(projects(content.candidates), c.candidates) << c.text.toStdString();
    }
}

TEST_F(QuickAddViewTest, TheKeyCapShowsOnlyOnAnEmptyFieldThatShowsTheShortcut)
{
    // Arguments are text, context, running and showsShortcut. Only the first call has both an
    // empty text and a shown shortcut.
    EXPECT_TRUE(QuickAddView::content(QString(), context(), false, true).showsKeyCap);
    EXPECT_FALSE(QuickAddView::content(QStringLiteral("2"), context(), false, true).showsKeyCap);
    EXPECT_FALSE(QuickAddView::content(QString(), context(), false, false).showsKeyCap);
}

TEST_F(QuickAddViewTest, AnEmptyFieldInThePopoverShowsTheKeyCapAndNothingUnderIt)
{
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    EXPECT_FALSE(view.keyCap()->isHidden());
    EXPECT_EQ(view.keyCap()->text(), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_FALSE(view.chipsSlot()->isPresent());
    EXPECT_FALSE(view.candidatesSlot()->isPresent());
    // Absent parts take no room, not even the spacing.
    EXPECT_EQ(view.height(), QuickAddView::rowHeight);
    EXPECT_EQ(view.field()->placeholder(), QStringLiteral("2h acme logo yesterday"));
    EXPECT_EQ(view.field()->accessibleName(), QStringLiteral("Type it like you say it"));
}

TEST_F(QuickAddViewTest, TheKeyCapShowsOnlyWhileTheShortcutIsRegistered)
{
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    ASSERT_FALSE(view.keyCap()->isHidden());
    m_model->setHotKeyAvailable(false);
    // finishTurn runs before the check so the view can react to the model's change.
    finishTurn();
    EXPECT_TRUE(view.keyCap()->isHidden());
    m_model->setHotKeyAvailable(true);
    finishTurn();
    EXPECT_FALSE(view.keyCap()->isHidden());
}

TEST_F(QuickAddViewTest, TypingShowsTheChipsHidesTheKeyCapAndWritesTheModel)
{
    launchWithCatalog();
    Host& host = showView(true);
    // Wide enough for the four chips to share one line.
    host.resize(400, host.height());
    QuickAddView& view = *host.view;
    // The view takes focus by itself after showing; the test waits for it before typing.
    ASSERT_TRUE(waitUntil([&] { return view.isFocused(); }));
    QTest::keyClicks(edit(), QStringLiteral("2h acme logo"));
    finishTurn();
    EXPECT_EQ(m_model->quickAddText(), QStringLiteral("2h acme logo"));
    EXPECT_TRUE(view.keyCap()->isHidden());
    EXPECT_TRUE(view.chipsSlot()->isPresent());
    EXPECT_EQ(labels(view.chipsRow()->chips()),
        (QStringList {
            QStringLiteral("2 h"), QStringLiteral("Acme · Logo"), QStringLiteral("Design"), QStringLiteral("Today") }));
    EXPECT_EQ(view.chipsRow()->accessibleName(), Chip::spoken(view.chipsRow()->chips()));
    // The row opens with its animation, 8 below the field.
    ASSERT_TRUE(waitUntil([&] { return !view.chipsSlot()->isAnimating(); }));
    // The slot starts right under the field row with no spacing of its own; the 8 is the slot's
    // gap above its content.
    EXPECT_EQ(view.chipsSlot()->y(), QuickAddView::rowHeight);
    EXPECT_EQ(view.chipsSlot()->contentTop(), 8);
    EXPECT_EQ(view.chipsSlot()->contentOpacity(), 1);
    // Field row, then the 8 gap, then one line of chips 24 high.
    EXPECT_EQ(view.height(), QuickAddView::rowHeight + 8 + 24);

    // The model's text leads: a change made elsewhere (a save clears it) shows in the field.
    m_model->setQuickAddText(QString());
    finishTurn();
    EXPECT_EQ(view.field()->text(), QString());
    EXPECT_FALSE(view.chipsSlot()->isPresent());
    EXPECT_FALSE(view.keyCap()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !view.chipsSlot()->isAnimating(); }));
    // The chips row is hidden only once the closing animation has ended.
    EXPECT_TRUE(view.chipsRow()->isHidden());
    EXPECT_EQ(view.height(), QuickAddView::rowHeight);
}

TEST_F(QuickAddViewTest, TheChipsComeDownFromTheFieldAndStayWhileTheTextChanges)
{
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    m_model->setQuickAddText(QStringLiteral("2"));
    finishTurn();
    ASSERT_TRUE(view.chipsSlot()->isAnimating());
    // contentTop below 8 shows the row still on its way down from the field.
    EXPECT_LT(view.chipsSlot()->contentTop(), 8);
    // More text of the same height lets the row go on coming down.
    m_model->setQuickAddText(QStringLiteral("2h"));
    finishTurn();
    EXPECT_LT(view.chipsSlot()->contentTop(), 8);
    ASSERT_TRUE(waitUntil([&] { return !view.chipsSlot()->isAnimating(); }));
    EXPECT_EQ(view.chipsSlot()->contentTop(), 8);
    // QPointer turns null if the chip view is deleted, so the comparison below would catch a
    // replaced chip instead of matching a reused address.
    const QPointer<ChipView> duration = view.chipsRow()->views().value(0);
    m_model->setQuickAddText(QStringLiteral("2h acme"));
    finishTurn();
    // The chip of a kind already shown stays (it does not appear again).
    EXPECT_EQ(view.chipsRow()->views().value(0), duration.data());
    EXPECT_EQ(duration->opacity(), 1);
    // The row grows to hold what the new chips need (a second line here) rather than cutting it.
    ASSERT_TRUE(waitUntil([&] { return !view.chipsSlot()->isAnimating(); }));
    // The expected height is measured from the row itself at the view's width, whatever number of
    // lines it needs.
    EXPECT_EQ(view.height(), QuickAddView::rowHeight + 8 + view.chipsRow()->heightForWidth(view.width()));
}

TEST_F(QuickAddViewTest, WithReduceMotionTheChipsOnlyFade)
{
    // Reduce-motion makes the chips slot use the fading transition instead of the moving one.
    ReduceMotion::shared().setOn(true);
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    m_model->setQuickAddText(QStringLiteral("stop"));
    finishTurn();
    ASSERT_TRUE(view.chipsSlot()->isAnimating());
    // Fading in place: the row stands 8 below the field from the start.
    EXPECT_EQ(view.chipsSlot()->contentTop(), 8);
    EXPECT_LT(view.chipsSlot()->contentOpacity(), 1);
    ASSERT_TRUE(waitUntil([&] { return !view.chipsSlot()->isAnimating(); }));
    EXPECT_EQ(view.chipsSlot()->contentOpacity(), 1);
}

TEST_F(QuickAddViewTest, ThePlaceholderShowsWholeBesideTheKeyCapInEveryLanguage)
{
    struct Case {
        const char* language;
        QString keys;
        // The key cap keeps its own size where the sentence fits beside it at the caption's.
        bool keyCapShrinks;
    };
    const Case cases[] = {
        { "en", QStringLiteral("Ctrl+Alt+Space"), false },
        { "de", QStringLiteral("Strg+Alt+Leertaste"), true },
    };
    launchWithCatalog();
    // English again after the test, however it ends.
    const std::shared_ptr<void> english(nullptr, [](void*) { AppLanguage::choose({ QStringLiteral("en") }); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        AppLanguage::setCode(QString::fromLatin1(c.language));
        // A fresh view per language, built after setCode, so that its texts and key names are in
        // that language.
        Host host(new QuickAddView(m_model.get(), true));
        host.show();
        // The popover's width inside its inset.
        const QMargins margins = host.layout()->contentsMargins();
        // Widens the host by its margins so the view itself is exactly 288. Posting the layout
        // request now applies the new width without waiting for the event loop.
        host.resize(288 + margins.left() + margins.right(), host.height());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QuickAddView& view = *host.view;
        ASSERT_EQ(view.width(), 288);
        ASSERT_TRUE(view.keyCap()->isVisible());
        ASSERT_EQ(view.keyCap()->text(), c.keys);
        const InputField& field = *view.field();
        // The room for placeholder text is the field's width less the editor's text margin.
        const qreal room = field.width() - InputField::editorTextMargin;
        // The whole placeholder fits, not an elided form of it.
        EXPECT_EQ(field.shownPlaceholder(room), QStringLiteral("2h acme logo yesterday"));
        // The German key names are longer, so the key cap draws its text below KeyCap::textSize to
        // leave room for the placeholder.
        EXPECT_EQ(view.keyCap()->shownTextSize() < KeyCap::textSize, c.keyCapShrinks);
        // Even with a smaller text the key cap is never narrower than its own size hint.
        EXPECT_GE(view.keyCap()->width(), view.keyCap()->sizeHint().width());
        // With room to spare it keeps the field's own size.
        EXPECT_EQ(field.placeholderFont(1000).pointSizeF(), Typo::input().pointSizeF());
    }
}

TEST_F(QuickAddViewTest, InThePanelTheKeyCapNeverShows)
{
    launchWithCatalog();
    // Passing showsShortcut false with a callable is the panel's setup.
    Host& host = showView(false, [] {});
    EXPECT_TRUE(host.view->keyCap()->isHidden());
    QTest::keyClicks(edit(), QStringLiteral("2h"));
    finishTurn();
    // Two backspaces delete both characters, leaving an empty field, where the popover would show
    // its key cap.
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(m_model->quickAddText(), QString());
    EXPECT_TRUE(host.view->keyCap()->isHidden());
}

TEST_F(QuickAddViewTest, EscapeClearsTheTextFirstThenRunsThePanelsClose)
{
    launchWithCatalog();
    int closes = 0;
    Host& host = showView(false, [&] { ++closes; });
    ASSERT_TRUE(waitUntil([&] { return host.view->isFocused(); }));
    QTest::keyClicks(edit(), QStringLiteral("2h acme"));
    // The first Escape clears the text without calling onEscape.
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_EQ(m_model->quickAddText(), QString());
    EXPECT_EQ(closes, 0);
    // On an empty field, Escape runs onEscape, and the key still does not reach the host.
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(host.keysSeen.contains(Qt::Key_Escape));
}

TEST_F(QuickAddViewTest, InThePopoverEscapeOnAnEmptyFieldIsLeftToTheWindow)
{
    launchWithCatalog();
    Host& host = showView(true);
    ASSERT_TRUE(waitUntil([&] { return host.view->isFocused(); }));
    QTest::keyClicks(edit(), QStringLiteral("2h"));
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_EQ(m_model->quickAddText(), QString());
    EXPECT_FALSE(host.keysSeen.contains(Qt::Key_Escape));
    // With no onEscape, Escape on an empty field is not accepted, so it propagates to the host
    // window.
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_TRUE(host.keysSeen.contains(Qt::Key_Escape));
}

TEST_F(QuickAddViewTest, ReturnActsOnTheSentence)
{
    launchWithCatalog();
    Host& host = showView(true);
    ASSERT_TRUE(waitUntil([&] { return host.view->isFocused(); }));
    QTest::keyClicks(edit(), QStringLiteral("stop"));
    finishTurn();
    // With no timer running, Return on "stop" sets a banner instead of acting, and leaves the text
    // in the model.
    QTest::keyClick(edit(), Qt::Key_Return);
    // No timer runs: the model says so and keeps the text.
    ASSERT_TRUE(m_model->banner());
    EXPECT_EQ(m_model->banner()->text, QStringLiteral("No timer is running."));
    EXPECT_EQ(m_model->quickAddText(), QStringLiteral("stop"));
}

TEST_F(QuickAddViewTest, AnAmbiguousSentenceOffersItsCandidatesAndSavesWithTheOneClicked)
{
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    m_model->setQuickAddText(QStringLiteral("2h design"));
    finishTurn();
    ASSERT_TRUE(view.candidatesSlot()->isPresent());
    // Buttons come in the order of the candidates: Logo first, then Website.
    const QList<PressableButton*> buttons = view.candidateButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->accessibleName(), QStringLiteral("Save on Logo, Design"));
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("Save on Website, Design"));
    // The object name is project id and task id: Website is 20 and Design is 1, giving "20:1".
    EXPECT_EQ(buttons[1]->objectName(), QStringLiteral("20:1"));
    ASSERT_TRUE(waitUntil([&] { return !view.candidatesSlot()->isAnimating() && !view.chipsSlot()->isAnimating(); }));
    EXPECT_GT(view.candidatesSlot()->y(), view.chipsSlot()->y());
    EXPECT_EQ(buttons[0]->height(), 28);
    // bottom() is y + height − 1, so this difference is the 4-pixel gap between the two buttons.
    EXPECT_EQ(buttons[1]->y() - buttons[0]->geometry().bottom() - 1, 4);

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    finishTurn();
    ASSERT_FALSE(m_model->entries().isEmpty());
    EXPECT_EQ(m_model->entries().front().projectId, website.id);
    EXPECT_EQ(m_model->entries().front().taskId, design.id);
    // 2h is 2 × 3600 = 7200 seconds.
    EXPECT_EQ(m_model->entries().front().seconds, 7200);
    // A successful save clears the model's text, which closes the candidates slot.
    EXPECT_EQ(m_model->quickAddText(), QString());
    EXPECT_FALSE(view.candidatesSlot()->isPresent());
}

TEST_F(QuickAddViewTest, CandidatesOfTheNextKeystrokeTakeTheirWholeRoomAtOnce)
{
    launchWithCatalog();
    Host& host = showView(true);
    // Snapshot mode removes the animations, so the slot's height depends only on what it holds.
    Environment::setSnapshotMode(&host, true);
    QuickAddView& view = *host.view;
    m_model->setQuickAddText(QStringLiteral("2h desig"));
    // waitUntil gives the event loop time to build the first pair of buttons, since no finishTurn
    // follows setQuickAddText here.
    ASSERT_TRUE(waitUntil([&] { return view.candidateButtons().size() == 2; }));
    const QList<PressableButton*> before = view.candidateButtons();

    // A new pair of buttons replaces the first; the slot has their height before the event loop
    // runs again, rather than closing to its gap for a moment.
    m_model->setQuickAddText(QStringLiteral("2h design"));
    finishTurn();
    const QList<PressableButton*> after = view.candidateButtons();
    ASSERT_EQ(after.size(), 2);
    // The list compares the button pointers, so this checks that new button objects replaced the
    // old ones.
    ASSERT_NE(after, before);
    // spacing, then two 28-high buttons 4 apart.
    EXPECT_EQ(view.candidatesSlot()->shownHeight(), QuickAddView::spacing + 28 + 4 + 28);
}

TEST_F(QuickAddViewTest, ASentenceThatNamesOnePairOffersNoCandidates)
{
    launchWithCatalog();
    Host& host = showView(true);
    // Naming Website picks the single pair that has Design, so there is nothing to choose.
    m_model->setQuickAddText(QStringLiteral("2h website design"));
    finishTurn();
    EXPECT_FALSE(host.view->candidatesSlot()->isPresent());
    EXPECT_TRUE(host.view->chipsSlot()->isPresent());
}

TEST_F(QuickAddViewTest, EachOpeningPutsTheFocusBackIntoTheField)
{
    launchWithCatalog();
    Host& host = showView(true);
    ASSERT_TRUE(waitUntil([&] { return host.view->isFocused(); }));
    auto* other = new QLineEdit(&host);
    host.layout()->addWidget(other);
    other->show();
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(host.view->isFocused());
    // appeared marks a new opening of the view, which moves the focus back into the field.
    m_model->appeared();
    // The focus moves once the event loop has run.
    EXPECT_FALSE(host.view->isFocused());
    EXPECT_TRUE(waitUntil([&] { return host.view->isFocused(); }));
}

TEST_F(QuickAddViewTest, TheFieldsBorderFollowsFocusAndText)
{
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    auto* other = new QLineEdit(&host);
    host.layout()->addWidget(other);
    other->show();
    ASSERT_TRUE(waitUntil([&] { return view.isFocused(); }));
    other->setFocus(Qt::MouseFocusReason);
    // The border is drawn inside the row's edge: its middle column at the top.
    const auto edgeColour = [&] {
        const QImage image = render(view);
        return image.pixelColor(view.width() / 2, 0);
    };
    // Unfocused and empty: the lineControl colour, within a tolerance of 8.
    EXPECT_TRUE(near(edgeColour(), Palette::light().lineControl, 8)) << hex(edgeColour()).toStdString();
    view.field()->setFocused(true);
    EXPECT_TRUE(near(edgeColour(), Palette::light().ink, 8)) << hex(edgeColour()).toStdString();
    other->setFocus(Qt::MouseFocusReason);
    m_model->setQuickAddText(QStringLiteral("2h"));
    finishTurn();
    // Unfocused but holding text, the border keeps the ink colour of the focused state.
    EXPECT_TRUE(near(edgeColour(), Palette::light().ink, 8)) << hex(edgeColour()).toStdString();
}

TEST_F(QuickAddViewTest, TheClickedCandidateOutlivesItsOwnClick)
{
    launchWithCatalog();
    Host& host = showView(true);
    QuickAddView& view = *host.view;
    m_model->setQuickAddText(QStringLiteral("2h design"));
    finishTurn();
    ASSERT_TRUE(waitUntil([&] { return !view.candidatesSlot()->isAnimating() && !view.chipsSlot()->isAnimating(); }));
    // QPointer turns null if the button is deleted, so the check after the click shows whether it
    // survived its own handler.
    const QPointer<PressableButton> clicked = view.candidateButtons().value(1);
    ASSERT_TRUE(clicked);
    // The save counts as a use of the pair, which ranks the candidates anew while the click is
    // still being handled.
    QTest::mouseClick(clicked, Qt::LeftButton);
    // The save happens during the click, and re-ranking rebuilds the candidates at that moment.
    ASSERT_EQ(m_model->entries().size(), 1);
    // The button that was clicked must still exist at this point: deleting it while its click is
    // handled is what this test guards against.
    EXPECT_TRUE(clicked);
    finishTurn();
    // Processes pending deferred deletions, so any old button scheduled for deletion is gone
    // before the parent check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (PressableButton* button : view.candidateButtons())
        EXPECT_EQ(button->parentWidget(), view.candidatesSlot()->content());
    EXPECT_FALSE(view.candidatesSlot()->isPresent());
}

TEST_F(QuickAddViewTest, TypingAStopSentenceShowsItsChipAndTheRowFollowsLaterText)
{
    struct Case {
        QString typed;
        bool running;
        QStringList chips;
    };
    // An empty chips list means the expected chips are computed from QuickAddView::content for the
    // same text.
    const Case cases[] = {
        { QStringLiteral("stop"), false, { QStringLiteral("No timer is running") } },
        { QStringLiteral("pause"), false, { QStringLiteral("No timer is running") } },
        { QStringLiteral("stop it"), true, { QStringLiteral("Stop the timer") } },
        // The row goes on following the text after a stop sentence.
        { QStringLiteral("stop x"), false, {} },
    };
    launchWithCatalog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        if (c.running)
            m_model->startTimer(PairOption { logo.id, design.id, logo.name, logo.clientName, design.name }, QString());
        Host& host = showView(true);
        QuickAddView& view = *host.view;
        ASSERT_TRUE(waitUntil([&] { return view.isFocused(); }));
        // At a person's pace, so that each keystroke finds the last one's animations under way.
        QTest::keyClicks(edit(), c.typed, Qt::NoModifier, 120);
        finishTurn();
        const QStringList expected = c.chips.isEmpty()
            ? labels(QuickAddView::content(c.typed, m_model->parseContext(), c.running, true).chips)
            : c.chips;
        // Guards the computed case: an empty expectation would make the comparison pass for
        // nothing.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(labels(view.chipsRow()->chips()), expected);
        // Waits for the slot to settle, the row to show and every chip to reach full opacity.
        ASSERT_TRUE(waitUntil([&] {
            return !view.chipsSlot()->isAnimating() && view.chipsRow()->isVisible()
                && std::ranges::all_of(view.chipsRow()->views(), [](ChipView* chip) { return chip->opacity() == 1; });
        }));
        // Every chip is on screen: inside its row's slot and inside the view, not cut off by them.
        for (ChipView* chip : view.chipsRow()->views()) {
            // The chip's rectangle mapped into the view's coordinates.
            const QRect inView(chip->mapTo(&view, QPoint()), chip->size());
            EXPECT_TRUE(chip->isVisible()) << chip->chip().label.toStdString();
            EXPECT_EQ(chip->height(), ChipView::capsuleHeight);
            EXPECT_TRUE(view.rect().contains(inView)) << chip->chip().label.toStdString();
            EXPECT_TRUE(QRect(QPoint(), view.chipsSlot()->size())
                            .contains(QRect(chip->mapTo(view.chipsSlot(), QPoint()), chip->size())))
                << chip->chip().label.toStdString();
        }
        // The view's height is field row, then the 8 gap, then the chips row's own height at this
        // width.
        EXPECT_EQ(view.height(), QuickAddView::rowHeight + 8 + view.chipsRow()->heightForWidth(view.width()));
        // Stopping the timer, clearing the text and destroying the host keep each case from
        // affecting the next.
        if (c.running)
            m_model->stopTimer();
        m_model->setQuickAddText(QString());
        finishTurn();
        m_host.reset();
    }
}
