/*
 * Tests ThemedText, a widget that lays text out for a given width with an optional line cap. The
 * tests cover wrapping, an ellipsis on the last allowed line, line breaks of each convention, an
 * end kept whole when a line is cut, cached layouts dropped on change, tabular digits and the
 * accessible name. lines(width) returns the laid-out lines, so layout can be checked without
 * painting, and heightForWidth and sizeHint report the matching sizes. One test checks Motion's
 * spring curve instead.
 */
#include "ThemeFixture.h"

#include "UI/Kit/ThemedText.h"
#include "UI/Theme/Motion.h"
#include "UI/Theme/TabularDigits.h"
#include "UI/Theme/Typo.h"

#include <QAccessible>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmoor;

namespace {

using ThemedTextTest = test::ThemeTest;

// Long enough to need several lines at the widths used, with spaces to break at.
const QString longNotes
    = QStringLiteral("Went through the whole list of logo drafts with the client, picked two to refine and "
                     "wrote down every change they asked for, colour by colour");

} // namespace

TEST_F(ThemedTextTest, TextLongerThanItsLinesIsCutOnTheLastOne)
{
    // The last argument, 2, caps the layout at two lines.
    ThemedText notes(longNotes, Typo::system(12), &Palette::onInkMuted, 2);
    const QStringList lines = notes.lines(200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(longNotes.startsWith(lines[0]));
    EXPECT_TRUE(lines[1].endsWith(u'\u2026')) << lines[1].toStdString();
    const QFontMetricsF metrics(Typo::system(12));
    // Every line, including the cut one with its ellipsis, fits within the width.
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 200);
    // Two lines high however long the text, and one line when it fits.
    EXPECT_EQ(notes.heightForWidth(200), notes.heightForWidth(100));
    notes.setText(QStringLiteral("Short"));
    EXPECT_EQ(notes.lines(200), QStringList { "Short" });
    // At a width of 1 the lone word no longer fits on one line, so the height grows past the
    // one-line height at 200.
    EXPECT_LT(notes.heightForWidth(200), notes.heightForWidth(1));
}

TEST_F(ThemedTextTest, UnlimitedTextWrapsOntoAsManyLinesAsItNeeds)
{
    // A cap of 0 means no cap.
    ThemedText text(longNotes, Typo::detail(), &Palette::mutedStrong, 0);
    const QStringList lines = text.lines(150);
    EXPECT_GT(lines.size(), 3);
    // Joining with single spaces rebuilds the text exactly, so wrapping breaks only at spaces,
    // drops them and cuts no word.
    EXPECT_EQ(lines.join(u' '), longNotes);
    // A narrower width means more lines and so a taller widget.
    EXPECT_GT(text.heightForWidth(150), text.heightForWidth(400));
}

TEST_F(ThemedTextTest, LineBreaksInTheTextStartNewLinesOrSeparateWordsOnOne)
{
    // Notes and server messages may hold line breaks of any convention.
    struct Case {
        const char* text;
        int maxLines;
        QStringList lines;
    };
    // With a cap of 1, a line break turns into a space so both parts share the one line; with a
    // cap of 2, the third line is cut into an ellipsis on the second.
    const Case cases[] = {
        { "First line\nSecond line", 2, { "First line", "Second line" } },
        { "First line\r\nSecond line", 0, { "First line", "Second line" } },
        { "First line\rSecond line", 0, { "First line", "Second line" } },
        { "First line\u2029Second line", 0, { "First line", "Second line" } },
        { "First line\nSecond line\nThird line", 2, { "First line", "Second line\u2026" } },
        { "Project is archived\nand refused", 1, { "Project is archived and refused" } },
    };
    for (const Case& c : cases) {
        const ThemedText text(QString::fromUtf8(c.text), Typo::system(12), &Palette::text, c.maxLines);
        // 400 pixels is wide enough that only the line breaks split the text.
        EXPECT_EQ(text.lines(400), c.lines) << c.text;
        // The screen reader gets the text as it came.
        EXPECT_EQ(text.accessibleName(), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST_F(ThemedTextTest, ANewTextIsMeasuredAndDrawnAnew)
{
    // Measures and shaped lines are kept between layout passes and paints: a change must drop them.
    for (const bool tabular : { false, true }) {
        SCOPED_TRACE(tabular ? "tabular" : "proportional");
        ThemedText text(QStringLiteral("1:05"), Typo::figure(), &Palette::text);
        // The check runs once with plain and once with tabular digit layout.
        text.setTabularDigits(tabular);
        text.resize(120, text.sizeHint().height());
        const int narrow = text.sizeHint().width();
        const QImage before = test::render(text);
        // A longer text must be measured and painted anew rather than served from the cached
        // layout.
        text.setText(QStringLiteral("10:05 h"));
        EXPECT_GT(text.sizeHint().width(), narrow);
        EXPECT_NE(test::render(text), before);
        // Going back to the first text must give the first width and identical pixels again, so a
        // stale layout of either text fails.
        text.setText(QStringLiteral("1:05"));
        EXPECT_EQ(text.sizeHint().width(), narrow);
        EXPECT_EQ(test::render(text), before);
    }
    // Digits of another font take that font's advance.
    QFont large = Typo::figure();
    // 40 pixels is larger than figure's 13, so the digit cell grows.
    large.setPixelSize(40);
    EXPECT_GT(TabularDigits::digitAdvance(large), TabularDigits::digitAdvance(Typo::figure()));
    EXPECT_GT(TabularDigits::width(large, QStringLiteral("12:34")),
        TabularDigits::width(Typo::figure(), QStringLiteral("12:34")));
}

TEST_F(ThemedTextTest, AScreenReaderReadsTheTextOrWhatItIsGiven)
{
    ThemedText duration(QStringLiteral("1:30"), Typo::figure(), &Palette::text);
    duration.setTabularDigits(true);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&duration);
    ASSERT_NE(accessible, nullptr);
    // Exposed as static text whose name is the shown text until setSpokenText replaces it.
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"1:30");
    duration.setSpokenText(QStringLiteral("1 hour 30 minutes"));
    EXPECT_EQ(accessible->text(QAccessible::Name), u"1 hour 30 minutes");
    // A figure never gives up width to its neighbours.
    EXPECT_EQ(duration.minimumSizeHint().width(), duration.sizeHint().width());
}

TEST(Springs, AnUnderdampedSpringOvershootsOnceAndSettlesWithinItsDuration)
{
    const double response = 0.3;
    // A damping of 0.85 is below 1, so the spring overshoots.
    const double damping = 0.85;
    const double duration = Motion::springDuration(response, damping);
    // The value is exactly 0 at t = 0.
    EXPECT_EQ(Motion::spring(response, damping, 0), 0);
    double highest = 0;
    // Sampled every millisecond up to the settling duration to find the peak, which is then
    // compared to about 1.0063 within 1e-4.
    for (double t = 0; t <= duration; t += 0.001)
        highest = std::max(highest, Motion::spring(response, damping, t));
    // The first swing past 1 is e^(-πζ/√(1-ζ²)) of the way: about 0.6 %.
    EXPECT_NEAR(highest, 1 + std::exp(-M_PI * damping / std::sqrt(1 - damping * damping)), 1e-4);
    // After its duration the value stays within 0.001 of 1 for the next whole second.
    for (double t = duration; t < duration + 1; t += 0.01)
        EXPECT_NEAR(Motion::spring(response, damping, t), 1, 1e-3) << t;
    // Damping fraction 1 is the critically damped spring.
    EXPECT_EQ(Motion::spring(0.25, 1, 0.1), Motion::spring(0.25, 0.1));
    EXPECT_EQ(Motion::springDuration(0.25, 1), Motion::springDuration(0.25));
}

TEST_F(ThemedTextTest, ACutLineKeepsItsKeptEndWhole)
{
    const QString end = QStringLiteral(" \u00B7 Wed 16 Dec");
    ThemedText line(
        QStringLiteral("Northwind Traders Worldwide, accessibility review") + end, Typo::detail(), &Palette::muted);
    // Marks the end string as the part that a cut must not break.
    line.setKeptEnd(end);
    const QFontMetricsF metrics(Typo::detail());
    // The full text width; each case chooses its width relative to it.
    const qreal whole = metrics.horizontalAdvance(line.text());
    struct Case {
        const char* name;
        qreal width;
        bool cut;
        bool endKept;
    };
    // 0.6 of the full width leaves room for the end plus some of the start, while 0.8 of the end's
    // own width cannot hold even the end.
    const Case cases[] = {
        { "room for all", whole + 1, false, true },
        { "cut in the client and task", whole * 0.6, true, true },
        // Narrower than the end itself: cut at the end like any other line.
        { "narrower than the end", metrics.horizontalAdvance(end) * 0.8, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = line.lines(c.width).value(0);
        EXPECT_EQ(shown.contains(u'\u2026'), c.cut) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(end), c.endKept) << shown.toStdString();
        // Whether or not the line was cut, it fits the width.
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    }

    // Lines kept from an earlier layout at the same width give way to a new end.
    line.setKeptEnd(QString());
    // Same width as an earlier layout: the cached lines must be dropped, or the end would still
    // appear kept.
    EXPECT_FALSE(line.lines(whole * 0.6).value(0).endsWith(end));
    line.setKeptEnd(end);
    EXPECT_TRUE(line.lines(whole * 0.6).value(0).endsWith(end));
}
