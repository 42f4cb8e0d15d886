/*
 * Tests InputField as a live Qt widget and as a snapshot. They cover Return and keypad Enter
 * submitting, typing being reported while the caller's own text is not, and Escape running the
 * field's action ahead of window shortcuts or otherwise passing on. They also cover focus
 * following the caller, colours and font per scheme, and how the placeholder and caret are
 * painted. Most tests place the field in a Host window beside a second QLineEdit, so focus has
 * somewhere to go and keys the field lets through land in Host::keyPressEvent. Rendering checks
 * grab the field at scale 2 and look for palette colours row by row through coverage and shows.
 */
#include "ThemeFixture.h"

#include "UI/Kit/InputField.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"
#include "support/WaitUntil.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmoor;

namespace {

// A window holding the field and a second focusable widget; it records the keys that reach it.
class Host : public QWidget {
public:
    // The field and the other editor already exist from their member initializers when this body
    // runs; adding them to a layout on this window reparents them to it, so the host deletes them.
    Host()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(field);
        layout->addWidget(other);
        resize(300, 100);
    }

    // Window shortcuts and real focus changes need an active window. Since this helper returns
    // void, a failed ASSERT only leaves the helper and the calling test carries on.
    void showActive()
    {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }

    // The first text is the placeholder, which the field paints itself and hands to screen readers
    // as the editor's description; the second becomes the editor's accessible name, as the scheme
    // test checks.
    InputField* field
        = new InputField(QStringLiteral("2h acme logo yesterday"), QStringLiteral("Type it like you say it"));
    QLineEdit* other = new QLineEdit;
    // The key codes that propagate up from the field or the other editor, in arrival order.
    QList<int> keysSeen;

protected:
    void keyPressEvent(QKeyEvent* event) override { keysSeen.append(event->key()); }
};

using InputFieldTest = test::ThemeTest;

// How much of each column of row `y` is covered in `color`, in device pixels (edges count in part).
QList<double> coverage(const QImage& image, int y, const QColor& color)
{
    // A pixel counts when its colour made opaque is within test::near's tolerance of 8 of `color`;
    // it then adds its alpha fraction, so an antialiased caret edge at alpha 128 adds about 0.5.
    QList<double> columns;
    for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        const bool hue = pixel.alpha() > 0 && test::near(test::withAlpha(pixel, 255), color, 8);
        columns.append(hue ? pixel.alphaF() : 0.0);
    }
    return columns;
}

// Whether any pixel of the image has the hue of `color`.
bool shows(const QImage& image, const QColor& color)
{
    // Stops at the first pixel with any coverage in the hue, whatever its alpha.
    for (int y = 0; y < image.height(); ++y) {
        for (double covered : coverage(image, y, color)) {
            if (covered > 0)
                return true;
        }
    }
    return false;
}

} // namespace

TEST_F(InputFieldTest, ReturnSubmitsAndTypingReportsTheText)
{
    Host host;
    host.showActive();
    QSignalSpy submits(host.field, &InputField::submitted);
    QSignalSpy texts(host.field, &InputField::textEdited);
    host.field->setFocused(true);
    // keyClicks types one character at a time, so "2h" gives two textEdited emissions, the last
    // carrying the whole text.
    QTest::keyClicks(host.field->lineEdit(), QStringLiteral("2h"));
    EXPECT_EQ(texts.count(), 2);
    EXPECT_EQ(texts.last().at(0).toString(), QStringLiteral("2h"));
    QTest::keyClick(host.field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
    // An empty field submits too; what an empty sentence does is the caller's business.
    host.field->setText({});
    // Keypad Enter is a distinct key, Key_Enter with KeypadModifier; both it and Return must
    // submit.
    QTest::keyClick(host.field->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(submits.count(), 2);
}

TEST_F(InputFieldTest, TheCallersTextIsShownWithoutEchoAndWithoutMovingTheCursor)
{
    InputField field { QString(), QString() };
    field.setText(QStringLiteral("acme logo"));
    field.lineEdit()->setCursorPosition(2);
    QSignalSpy texts(&field, &InputField::textEdited);
    // Setting an unchanged text must leave the cursor where the user put it; QLineEdit::setText on
    // its own would move it to the end.
    field.setText(QStringLiteral("acme logo"));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 2);
    // The caller's own changes are not reported back to it.
    field.setText(QStringLiteral("acme"));
    EXPECT_EQ(field.text(), QStringLiteral("acme"));
    EXPECT_EQ(texts.count(), 0);
}

TEST_F(InputFieldTest, EscapeRunsItsActionBeforeAnyShortcutOfTheWindow)
{
    Host host;
    int shortcutRuns = 0;
    // A shortcut on the host has window context by default, so it fires for Escape anywhere in the
    // window unless the field claims the key first.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), &host);
    QObject::connect(cancel, &QShortcut::activated, [&] { ++shortcutRuns; });
    int escapes = 0;
    host.field->setOnEscape([&] { ++escapes; });
    host.showActive();
    host.field->setFocused(true);

    QTest::keyClick(host.field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(shortcutRuns, 0);
    // The field took the key, so it neither fired the shortcut nor propagated to the host.
    EXPECT_FALSE(host.keysSeen.contains(Qt::Key_Escape));

    // Without an action the field leaves Escape to the window.
    host.field->setOnEscape({});
    QTest::keyClick(host.field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(shortcutRuns, 1);
}

TEST_F(InputFieldTest, KeysTheFieldDoesNotUseGoOnToItsParent)
{
    Host host;
    host.showActive();
    host.field->setFocused(true);
    // No Escape action is set here, so Escape passes on just like the arrows.
    QTest::keyClick(host.field->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(host.field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(host.field->lineEdit(), Qt::Key_Up);
    // The host must see all three keys, in the order they were pressed.
    EXPECT_EQ(host.keysSeen, (QList<int> { Qt::Key_Escape, Qt::Key_Down, Qt::Key_Up }));
}

TEST_F(InputFieldTest, FocusFollowsTheCallerBothWays)
{
    Host host;
    host.showActive();
    // The window gave its first control the focus; start from the other one.
    host.other->setFocus();
    EXPECT_FALSE(host.field->isFocused());
    // Spying starts after the other editor has focus, so the window's initial focus moves are not
    // counted.
    QSignalSpy focus(host.field, &InputField::focusedChanged);
    host.field->setFocused(true);
    EXPECT_TRUE(host.field->lineEdit()->hasFocus());
    EXPECT_TRUE(host.field->isFocused());
    // The user moves on to another control.
    host.other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(host.field->isFocused());
    host.field->setFocused(true);
    host.field->setFocused(false);
    EXPECT_FALSE(host.field->lineEdit()->hasFocus());
    // Four changes: the caller focuses, the mouse moves focus away, the caller focuses again, then
    // unfocuses.
    ASSERT_EQ(focus.count(), 4);
    EXPECT_EQ(focus.at(0).at(0).toBool(), true);
    EXPECT_EQ(focus.at(1).at(0).toBool(), false);
    EXPECT_EQ(focus.at(2).at(0).toBool(), true);
    EXPECT_EQ(focus.at(3).at(0).toBool(), false);
}

TEST_F(InputFieldTest, TheLiveFieldTakesTheColoursOfItsScheme)
{
    Host host;
    const QPalette light = host.field->lineEdit()->palette();
    EXPECT_EQ(light.color(QPalette::Text), Palette::light().text);
    EXPECT_EQ(light.color(QPalette::PlaceholderText), Palette::light().muted);
    EXPECT_EQ(host.field->lineEdit()->font(), Typo::input());
    EXPECT_EQ(host.field->lineEdit()->accessibleName(), QStringLiteral("Type it like you say it"));
    // The field draws the placeholder itself; screen readers have it from the editor.
    EXPECT_EQ(host.field->lineEdit()->accessibleDescription(), QStringLiteral("2h acme logo yesterday"));
    // Switching the scheme on the host must reach the existing editor without rebuilding it.
    Environment::setColorScheme(&host, ColorScheme::Scheme::Dark);
    const QPalette dark = host.field->lineEdit()->palette();
    EXPECT_EQ(dark.color(QPalette::Text), Palette::dark().text);
    EXPECT_EQ(dark.color(QPalette::PlaceholderText), Palette::dark().muted);
}

TEST_F(InputFieldTest, TheLiveFieldShowsThePlaceholderOnlyWhileEmpty)
{
    Host host;
    host.show();
    // Past the first three letters: the placeholder reaches there, typed "abc" does not.
    const auto mutedPast = [&](qreal from) {
        const QImage image = test::render(*host.field, 2);
        return test::countNear(image.copy(QRect(QPoint(int(from * 2), 0), image.size())), Palette::light().muted, 30);
    };
    // For example, if "abc" advances 22 logical pixels, the cut is at 30 logical, which is device
    // column 60.
    const qreal abc = QFontMetricsF(Typo::input()).horizontalAdvance(QStringLiteral("abc")) + 8;
    EXPECT_GT(mutedPast(abc), 20);
    host.field->setText(QStringLiteral("abc"));
    EXPECT_EQ(mutedPast(abc), 0);
}

TEST_F(InputFieldTest, InSnapshotModeAnEmptyFieldShowsThePlaceholderWithoutCaret)
{
    Host host;
    Environment::setSnapshotMode(&host, true);
    host.show();
    // In snapshot mode the editor is hidden and the field paints its content itself.
    EXPECT_FALSE(host.field->lineEdit()->isVisible());
    const QImage image = test::render(*host.field, 2);
    EXPECT_GT(test::countNear(image, Palette::light().muted, 60), 20);
    // Ink is the caret's colour, so none may appear beside the placeholder.
    EXPECT_FALSE(shows(image, Palette::light().ink));
}

TEST_F(InputFieldTest, InSnapshotModeTextIsFollowedByTheCaret)
{
    Host host;
    host.field->setText(QStringLiteral("abc"));
    Environment::setSnapshotMode(&host, true);
    host.show();
    const QImage image = test::render(*host.field, 2);
    // The caret: 1.5 wide (3 device pixels), 1 after the text, 17 high and centred.
    const qreal textWidth = QFontMetricsF(Typo::input()).horizontalAdvance(QStringLiteral("abc"));
    // The middle row always crosses the caret because the caret is vertically centred.
    const QList<double> middleRow = coverage(image, image.height() / 2, Palette::light().ink);
    double width = 0;
    double weightedLeft = 0;
    for (qsizetype x = 0; x < middleRow.size(); ++x) {
        width += middleRow[x];
        weightedLeft += middleRow[x] * x;
    }
    // 1.5 logical pixels at scale 2 is 3 device columns; partly covered edge columns add their
    // fractions.
    EXPECT_NEAR(width, 3, 0.1);
    // The centre of the covered columns sits at the caret's centre.
    EXPECT_NEAR(weightedLeft / width + 0.5, (textWidth + 1 + 0.75) * 2, 0.25);
    // A column inside the caret: for textWidth 20 it is int(21.75 × 2) = 43.
    const int caretColumn = static_cast<int>((textWidth + 1.75) * 2);
    int caretRows = 0;
    for (int y = 0; y < image.height(); ++y)
        caretRows += coverage(image, y, Palette::light().ink)[caretColumn] > 0 ? 1 : 0;
    // 17 logical rows at scale 2.
    EXPECT_EQ(caretRows, 34);
    // Centring puts the caret's top row halfway through the spare height, e.g. (40 − 34) / 2 = 3.
    const int rowsAbove = static_cast<int>(std::round((image.height() - 34) / 2.0));
    EXPECT_GT(coverage(image, rowsAbove, Palette::light().ink)[caretColumn], 0);
    EXPECT_GT(test::countNear(image, Palette::light().text, 60), 20);
    // With text present, no placeholder colour may show, even at a tight tolerance.
    EXPECT_EQ(test::countNear(image, Palette::light().muted, 10), 0);
}

TEST_F(InputFieldTest, InSnapshotModeTheFieldTakesNoFocusOrActions)
{
    Host host;
    host.showActive();
    QSignalSpy submits(host.field, &InputField::submitted);
    // Switched on after showing, so the field must also give up a focus it could already take.
    Environment::setSnapshotMode(&host, true);
    host.field->setFocused(true);
    EXPECT_FALSE(host.field->isFocused());
    EXPECT_FALSE(host.field->lineEdit()->hasFocus());
    Environment::setSnapshotMode(&host, false);
    // Leaving snapshot mode shows the editor again and lets focus work.
    EXPECT_TRUE(host.field->lineEdit()->isVisible());
    host.field->setFocused(true);
    EXPECT_TRUE(host.field->isFocused());
    // None of the focus changes along the way may count as a submit.
    EXPECT_EQ(submits.count(), 0);
}
