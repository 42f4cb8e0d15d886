/*
 * Tests the signed-out sign-in view. One test covers the static content function, which maps a
 * phase and an optional error to the button title, button enablement, Cancel visibility and error
 * text. The rest cover the widget that showView builds over a signed-out model from the fixture.
 * Those tests drive the model with clicks and the fake transport, then read back the named
 * children, the top-to-bottom order of the shown labels, the mark's geometry and pixels,
 * accessible roles and the error label's colour per scheme. showView must run before shownTexts,
 * which reads m_view.
 */
#include "AccountFixture.h"

#include "UI/Kit/PrimaryButton.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/SignInView.h"
#include "UI/Theme/Environment.h"
#include "support/FakeTransport.h"
#include "support/NamedChild.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmoor;
using namespace quillmoor::test;
using Phase = AppModel::Phase;

namespace {

// Keeps the view in m_view for the whole test, so children looked up by name stay valid across
// clicks and waits.
class SignInViewTest : public AccountViewTest {
protected:
    // The view as the popover shows it, signed out.
    SignInView& showView()
    {
        AppModel& model = launchSignedOut();
        m_view = std::make_unique<SignInView>(&model);
        // The first resize to width 288 lays the children out at the popover's width before show;
        // the height 100 is only a start that the resize after show replaces.
        m_view->resize(288, 100);
        m_view->show();
        // As high as it asks to be at the popover's inner width.
        m_view->resize(288, m_view->heightForWidth(288));
        return *m_view;
    }

    // The texts of the view's labels that are shown, top to bottom.
    QStringList shownTexts() const
    {
        // findChildren searches recursively, so labels inside nested widgets count too; hidden
        // ones are dropped so an empty error label never appears as a blank entry.
        QList<ThemedText*> labels = m_view->findChildren<ThemedText*>();
        labels.removeIf([](ThemedText* label) { return label->isHidden(); });
        // Sorting by y gives reading order; std::sort is not stable, so two labels on the same row
        // would come out in no fixed order.
        std::sort(labels.begin(), labels.end(), [](ThemedText* a, ThemedText* b) { return a->y() < b->y(); });
        QStringList texts;
        for (ThemedText* label : labels)
            texts.append(label->text());
        return texts;
    }

    std::unique_ptr<SignInView> m_view;
};

// Expected texts shared by the tests below; they are compared exactly, so any change to the view's
// wording shows up here.
const QString signIn = QStringLiteral("Sign in to Quillmoor");
const QString finish = QStringLiteral("Finish in your browser…");
// The app's name in Linux wording; the consent page's name of the registered client in the footnote.
const QString title = QStringLiteral("Quillmoor");
const QString promise
    = QStringLiteral("Your timer in the system tray, and quick add from anywhere with Ctrl+Alt+Space.");
const QString footnote
    = QStringLiteral("You sign in on Quillmoor's page, choose your account, then allow « Quillmoor for Mac ».");

} // namespace

// Checks SignInView::content on its own, with no widget, comparing each field of the returned
// Content against the case.
TEST_F(SignInViewTest, WhatShowsFollowsThePhaseAndTheLastError)
{
    const QString failed = QStringLiteral("Sign-in didn't finish. Try again.");
    struct Case {
        Phase phase;
        std::optional<QString> error;
        SignInView::Content expected;
    };
    // SignedOut gives an enabled button titled signIn with no Cancel; SigningIn gives finish,
    // disabled, with Cancel; in both phases the error passes through unchanged.
    const Case cases[] = {
        { Phase::SignedOut, std::nullopt, { signIn, true, false, std::nullopt } },
        { Phase::SigningIn, std::nullopt, { finish, false, true, std::nullopt } },
        { Phase::SignedOut, failed, { signIn, true, false, failed } },
        // A sign-in that starts again clears the error in the model; the view shows what it is given.
        { Phase::SigningIn, failed, { finish, false, true, failed } },
    };
    for (const Case& c : cases) {
        const SignInView::Content content = SignInView::content(c.phase, c.error);
        EXPECT_EQ(content.primaryTitle, c.expected.primaryTitle);
        EXPECT_EQ(content.primaryEnabled, c.expected.primaryEnabled);
        EXPECT_EQ(content.showsCancel, c.expected.showsCancel);
        EXPECT_EQ(content.error, c.expected.error);
    }
}

TEST_F(SignInViewTest, SignedOutShowsTheMarkThePromiseTheButtonAndTheFootnote)
{
    SignInView& view = showView();
    EXPECT_EQ(child<QAbstractButton>(view, "primaryButton")->text(), signIn);
    EXPECT_TRUE(child<QAbstractButton>(view, "primaryButton")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(view, "cancelButton")->isHidden());
    EXPECT_TRUE(child<ThemedText>(view, "errorLabel")->isHidden());
    // With no error the shown labels in order are title, promise and footnote; the hidden error
    // label is left out by shownTexts.
    EXPECT_EQ(shownTexts(), (QStringList { title, promise, footnote }));

    // The mark stands above the title, centred, 44 square, and is drawn.
    const QRect mark = view.markRect();
    EXPECT_EQ(mark.size(), QSize(44, 44));
    EXPECT_EQ(mark.top(), 8);
    // A tolerance of 1 covers odd widths, where width / 2 and QRect::center can round to
    // neighbouring pixels.
    EXPECT_NEAR(mark.center().x(), view.width() / 2, 1);
    const QImage image = render(view);
    // The mark's centre must be fully opaque, and the point 10 in from its left and 8 below its
    // bottom must have alpha 0 in the render.
    EXPECT_EQ(image.pixelColor(mark.center()).alpha(), 255);
    EXPECT_EQ(image.pixelColor(mark.left() + 10, mark.bottom() + 8).alpha(), 0);
    // The title follows 16 below the mark.
    QList<ThemedText*> labels = view.findChildren<ThemedText*>();
    labels.removeIf([](ThemedText* label) { return label->isHidden(); });
    // min_element finds the topmost shown label; y + height is used because QRect::bottom is one
    // pixel less, so with the mark at top 8 and 44 high the title must start at 68.
    const auto top
        = std::min_element(labels.begin(), labels.end(), [](ThemedText* a, ThemedText* b) { return a->y() < b->y(); });
    ASSERT_NE(top, labels.end());
    EXPECT_EQ((*top)->y(), mark.y() + mark.height() + 16);

    // Screen readers do not meet the mark: no element of the view is an image.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(accessible);
    // Only the direct accessible children are checked; none may report the Graphic role.
    for (int i = 0; i < accessible->childCount(); ++i)
        EXPECT_NE(accessible->child(i)->role(), QAccessible::Graphic);
}

TEST_F(SignInViewTest, ThePromiseNamesTheShortcutOnlyWhileItIsRegistered)
{
    SignInView& view = showView();
    ASSERT_EQ(child<ThemedText>(view, "promiseLabel")->text(), promise);
    // Toggling the hot-key flag rewrites the promise label in place, and setting it back restores
    // the original text exactly.
    m_model->setHotKeyAvailable(false);
    EXPECT_EQ(child<ThemedText>(view, "promiseLabel")->text(),
        QStringLiteral("Your timer in the system tray, and quick add in one sentence."));
    EXPECT_FALSE(child<ThemedText>(view, "promiseLabel")->text().contains(QStringLiteral("Space")));
    m_model->setHotKeyAvailable(true);
    EXPECT_EQ(child<ThemedText>(view, "promiseLabel")->text(), promise);
}

TEST_F(SignInViewTest, StartingTheSignInDisablesTheButtonAndOffersCancel)
{
    SignInView& view = showView();
    // The click starts sign-in at once: the phase is SigningIn right after it, with no wait.
    QTest::mouseClick(child<QAbstractButton>(view, "primaryButton"), Qt::LeftButton);
    EXPECT_EQ(m_model->phase(), Phase::SigningIn);
    EXPECT_EQ(child<QAbstractButton>(view, "primaryButton")->text(), finish);
    EXPECT_FALSE(child<QAbstractButton>(view, "primaryButton")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(view, "cancelButton")->isHidden());
    EXPECT_EQ(child<QAbstractButton>(view, "cancelButton")->text(), QStringLiteral("Cancel"));

    // The disabled button takes no click.
    QSignalSpy clicks(child<QAbstractButton>(view, "primaryButton"), &QAbstractButton::clicked);
    QTest::mouseClick(child<QAbstractButton>(view, "primaryButton"), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);

    // Cancel returns the phase to SignedOut, and the view goes back to the signed-out content.
    QTest::mouseClick(child<QAbstractButton>(view, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    EXPECT_EQ(child<QAbstractButton>(view, "primaryButton")->text(), signIn);
    EXPECT_TRUE(child<QAbstractButton>(view, "primaryButton")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(view, "cancelButton")->isHidden());
}

TEST_F(SignInViewTest, AFailedSignInShowsItsMessageInSealBetweenTheButtonAndTheFootnote)
{
    SignInView& view = showView();
    // Registering the app with the server fails.
    m_services.transport->setResponder([](const HTTPRequest&) { return FakeTransport::json(503, "{}"); });
    QTest::mouseClick(child<QAbstractButton>(view, "primaryButton"), Qt::LeftButton);
    // The transport holds requests until releaseAll, so the test first waits for one to be held;
    // releasing earlier would release nothing and the 503 would never arrive.
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() > 0; }));
    m_services.transport->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == Phase::SignedOut; }));

    const QString message = QStringLiteral("Couldn't reach Quillmoor. Check your connection, then try again.");
    ASSERT_EQ(m_model->signInError(), message);
    EXPECT_FALSE(child<ThemedText>(view, "errorLabel")->isHidden());
    // The message sits between promise and footnote in reading order.
    EXPECT_EQ(shownTexts(), (QStringList { title, promise, message, footnote }));
    EXPECT_GT(
        child<ThemedText>(view, "errorLabel")->y(), child<QAbstractButton>(view, "primaryButton")->geometry().bottom());
    // The label's colour is the palette's seal colour, and it follows a scheme change on the live
    // view without a rebuild.
    EXPECT_EQ(colorOf(*child<ThemedText>(view, "errorLabel")), Palette::light().seal);
    Environment::setColorScheme(&view, ColorScheme::Scheme::Dark);
    EXPECT_EQ(colorOf(*child<ThemedText>(view, "errorLabel")), Palette::dark().seal);

    // The next sign-in clears it.
    m_services.transport->setHolding(true);
    QTest::mouseClick(child<QAbstractButton>(view, "primaryButton"), Qt::LeftButton);
    EXPECT_TRUE(child<ThemedText>(view, "errorLabel")->isHidden());
}
