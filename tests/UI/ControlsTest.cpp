/*
 * Tests the shared button kit, mostly by rendering widgets and reading pixels back. Pressing a
 * PressableButton moves pressAmount from 0 to 1 and back again. While pressed, the label is drawn
 * smaller about its centre and at lower alpha; reduce motion keeps only the dimming and applies it
 * at once. Primary, secondary and text buttons are checked for clicks, fill, outline, size in a
 * layout and the clearance of the focus ring. KeyCap is checked for its shown shortcut text, the
 * words a screen reader hears and its size, and Divider8 for its half-point band.
 */
#include "ThemeFixture.h"

#include "Core/Shortcuts.h"

#include "UI/Kit/Divider8.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/PrimaryButton.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Kit/TextButton.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"
#include "support/LanguageTest.h"
#include "support/WaitUntil.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace quillmoor;

namespace {

using ControlsTest = test::ThemeTest;
using KeyNamesTest = test::LanguageTest;

// A button that fills its whole rectangle, so the press feedback shows at its edges.
class SquareButton : public PressableButton {
public:
    SquareButton() { resize(100, 100); }

protected:
    // Filling the whole rectangle opaque black means any alpha below 255, or any empty edge pixel,
    // comes from the press feedback alone.
    void paintLabel(QPainter& painter, const Palette&) override { painter.fillRect(rect(), Qt::black); }
};

} // namespace

TEST_F(ControlsTest, APressedButtonShrinksAndDimsThenComesBack)
{
    SquareButton button;
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 50));
    // The press is animated, so the test waits for pressAmount to reach 1 before rendering.
    EXPECT_TRUE(test::waitUntil([&] { return button.pressAmount() == 1; }));
    const QImage pressed = test::render(button);
    // 96 % of 100 around the centre leaves 2 free at each edge; the fill is at 80 %.
    EXPECT_EQ(pressed.pixelColor(0, 50).alpha(), 0);
    EXPECT_NEAR(pressed.pixelColor(50, 50).alpha(), 204, 2);
    EXPECT_NEAR(pressed.pixelColor(3, 50).alpha(), 204, 2);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(test::waitUntil([&] { return button.pressAmount() == 0; }));
    // After release the edge pixel is opaque again, so both the scale and the dimming are back at
    // rest.
    EXPECT_EQ(test::render(button).pixelColor(0, 50).alpha(), 255);
}

TEST_F(ControlsTest, WithReduceMotionAPressOnlyDimsAndAtOnce)
{
    ReduceMotion::shared().setOn(true);
    SquareButton button;
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 50));
    // Under reduce motion pressAmount is already 1 straight after the press.
    EXPECT_EQ(button.pressAmount(), 1);
    const QImage pressed = test::render(button);
    EXPECT_NEAR(pressed.pixelColor(0, 50).alpha(), 204, 2);
    // Edge and corner pixels are filled at the dimmed alpha of 204, so the label is not shrunk at
    // all.
    EXPECT_NEAR(pressed.pixelColor(0, 0).alpha(), 204, 2);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(button.pressAmount(), 0);
}

TEST_F(ControlsTest, ThePressFeedbackEasesInWithoutOvershoot)
{
    SquareButton button;
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 50));
    // Straight after the press the amount is still below 1, so the change is animated rather than
    // set.
    EXPECT_LT(button.pressAmount(), 1);
    double last = 0;
    bool monotonic = true;
    test::waitUntil([&] {
        // Each poll checks that the value has not fallen since the last poll and has not passed 1.
        // An overshooting curve would break one of the two.
        monotonic = monotonic && button.pressAmount() >= last && button.pressAmount() <= 1;
        last = button.pressAmount();
        return last == 1;
    });
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(last, 1);
}

TEST_F(ControlsTest, ADisabledPrimaryButtonTakesNoClickAndFadesItsFill)
{
    PrimaryButton button(QStringLiteral("Sign in to Quillmoor"));
    button.resize(300, button.sizeHint().height());
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // Four pixels in from the left, at mid-height, lies the button's fill beside the label.
    const QPoint beside(4, button.height() / 2);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(test::hex(test::render(button).pixelColor(beside)), test::hex(Palette::light().inkFill));

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // When disabled, the fill is drawn at alpha 153, which is 60 % of 255, and the second click is
    // not counted.
    EXPECT_TRUE(test::near(test::render(button).pixelColor(beside), test::withAlpha(Palette::light().inkFill, 153)));
}

TEST_F(ControlsTest, ButtonsTakeTheFullWidthAndTheirLeastHeight)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* primary = new PrimaryButton(QStringLiteral("Sign in"));
    auto* secondary = new SecondaryButton(QStringLiteral("Keep"));
    layout->addWidget(primary);
    layout->addWidget(secondary);
    layout->addStretch();
    window.resize(320, 200);
    window.show();
    EXPECT_EQ(primary->width(), 320);
    EXPECT_EQ(secondary->width(), 320);
    // Heights are checked as bounds because the least height follows the font, but the secondary
    // button must still be lower than the primary.
    EXPECT_GE(primary->height(), 36);
    EXPECT_GE(secondary->height(), 32);
    EXPECT_LT(secondary->height(), primary->height());
}

TEST_F(ControlsTest, TheSecondaryButtonIsOutlinedInItsScheme)
{
    SecondaryButton button(QStringLiteral("Keep"));
    button.resize(200, 32);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    for (auto scheme : { ColorScheme::Scheme::Light, ColorScheme::Scheme::Dark }) {
        Environment::setColorScheme(&button, scheme);
        const Palette& palette = Palette::of(scheme);
        const QImage image = test::render(button);
        // Rows 0 and 31 of the 32-high button are its top and bottom outline in lineControl, in
        // each scheme.
        EXPECT_EQ(test::hex(image.pixelColor(100, 0)), test::hex(palette.lineControl));
        EXPECT_EQ(test::hex(image.pixelColor(100, 31)), test::hex(palette.lineControl));
        // Inside the outline, on the left, the button shows the scheme's surface colour.
        EXPECT_EQ(test::hex(image.pixelColor(5, 16)), test::hex(palette.surface));
        EXPECT_GT(test::countNear(image, palette.ink, 40), 10);
    }
}

TEST_F(ControlsTest, AKeyCapReadsTheShortcutInWords)
{
    struct Case {
        QString shown;
        QString spoken;
    };
    const Case cases[] = {
        { QStringLiteral("Ctrl+Alt+Space"), QStringLiteral("Control Alt Space") },
        { QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Control Shift K") },
        { QStringLiteral("Meta+F1"), QStringLiteral("Super F1") },
        { QStringLiteral("K"), QStringLiteral("K") },
        // Texts that are no one shortcut's native name are read as they are.
        { QStringLiteral("⌘K"), QStringLiteral("⌘K") },
        { QStringLiteral("Ctrl+Alt+ Space"), QStringLiteral("Ctrl+Alt+ Space") },
        { QStringLiteral("Ctrl+A, Ctrl+B"), QStringLiteral("Ctrl+A, Ctrl+B") },
        { QStringLiteral("Quick add"), QStringLiteral("Quick add") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCap::spokenLabel(c.shown), c.spoken) << c.shown.toStdString();
    // shortcutText gives the shortcut as native text, here with English key names.
    EXPECT_EQ(KeyCap::shortcutText(Shortcuts::quickAdd), QStringLiteral("Ctrl+Alt+Space"));
    KeyCap cap(KeyCap::shortcutText(Shortcuts::quickAdd));
    // The accessible name comes from the spoken label and follows setText. ⌘K is not a native
    // name, so it is kept as it is.
    EXPECT_EQ(cap.accessibleName(), QStringLiteral("Control Alt Space"));
    cap.setText(QStringLiteral("⌘K"));
    EXPECT_EQ(cap.accessibleName(), QStringLiteral("⌘K"));
}

TEST_F(KeyNamesTest, AShortcutNamesItsKeysInTheInterfaceLanguage)
{
    struct Case {
        const char* language;
        QString shown;
    };
    // Back in English after German: Qt's German table goes with ours.
    const Case cases[] = {
        { "de", QStringLiteral("Strg+Alt+Leertaste") },
        { "en", QStringLiteral("Ctrl+Alt+Space") },
    };
    for (const Case& c : cases) {
        AppLanguage::choose({ QString::fromLatin1(c.language) });
        EXPECT_EQ(KeyCap::shortcutText(Shortcuts::quickAdd), c.shown) << c.language;
        // A screen reader still hears the keys, not the abbreviation.
        EXPECT_EQ(KeyCap(c.shown).accessibleName(), QStringLiteral("Control Alt Space")) << c.language;
    }
}

TEST_F(ControlsTest, AKeyCapIsItsTextWithPaddingTwentyHigh)
{
    KeyCap cap(QStringLiteral("Ctrl+Alt+Space"));
    const qreal textWidth = QFontMetricsF(Typo::system(11, QFont::Medium)).horizontalAdvance(cap.text());
    // The text width in the 11-point medium system font is rounded up before 12 of padding is
    // added, and the height is 20.
    EXPECT_EQ(cap.sizeHint(), QSize(static_cast<int>(std::ceil(textWidth)) + 12, 20));
    cap.resize(cap.sizeHint());
    const QImage image = test::render(cap);
    // Two pixels in at mid-height is the chip-coloured background, and the text is drawn in
    // mutedStrong.
    EXPECT_EQ(test::hex(image.pixelColor(2, 10)), test::hex(Palette::light().chip));
    EXPECT_GT(test::countNear(image, Palette::light().mutedStrong, 40), 10);
}

TEST_F(ControlsTest, TheDividerIsHalfAPointHighWhateverItsHeight)
{
    Divider8 divider;
    divider.resize(50, 1);
    // At device ratio 2 the 1-high widget is 2 device pixels tall, and the half-point band fills
    // only the first of them.
    const QImage sharp = test::render(divider, 2);
    EXPECT_EQ(test::hex(sharp.pixelColor(10, 0)), test::hex(Palette::light().line));
    EXPECT_EQ(sharp.pixelColor(10, 1).alpha(), 0);
    EXPECT_EQ(divider.sizeHint().height(), 1);

    // Laid over an edge, in a taller area: still one half-point band at the top.
    QImage tall(50, 10, QImage::Format_ARGB32_Premultiplied);
    tall.fill(Qt::transparent);
    QPainter painter(&tall);
    // Painted at ratio 1, half a point covers half of row 0, so it shows at about half alpha (128)
    // and row 1 stays empty.
    Divider8::paint(painter, 0, 0, 50, Palette::dark());
    painter.end();
    EXPECT_NEAR(tall.pixelColor(10, 0).alpha(), 128, 2);
    EXPECT_EQ(tall.pixelColor(10, 1).alpha(), 0);
}

namespace {

// A text button as it is drawn while the keyboard is on it.
class FocusedTextButton : public TextButton {
public:
    using TextButton::TextButton;
    bool showsFocusRing() const override { return true; }
};

// The device pixels of `image` that are not transparent.
QList<QPoint> inked(const QImage& image)
{
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The threshold of 40 leaves out faint antialiasing, so only clearly drawn pixels
            // count.
            if (qAlpha(image.pixel(x, y)) > 40)
                points.append({ x, y });
        }
    }
    return points;
}

} // namespace

TEST_F(ControlsTest, ATextButtonsFocusRingStandsClearOfItsLetters)
{
    struct Case {
        QString title;
        QFont font;
    };
    const Case cases[] = {
        { QStringLiteral("Cancel"), Typo::bodyStrong() },
        { QStringLiteral("Open Quillmoor"), Typo::bodyStrong() },
        { QStringLiteral("Undo"), Typo::weighted(Typo::detail(), QFont::Bold) },
        { QStringLiteral("Remove"), Typo::weighted(Typo::caption(), QFont::DemiBold) },
    };
    // At ratio 2 one point is two device pixels, which is the clearance the final check asks for.
    constexpr int ratio = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        TextButton plain(c.title, c.font, &Palette::ink);
        FocusedTextButton ringed(c.title, c.font, &Palette::ink);
        plain.resize(plain.sizeHint());
        ringed.resize(ringed.sizeHint());
        const QImage letters = test::render(plain, ratio);
        const QImage withRing = test::render(ringed, ratio);
        // The ring is what the focused button draws beyond its letters.
        QList<QPoint> ring;
        for (const QPoint& point : inked(withRing)) {
            // A ring pixel is any inked pixel whose value differs from the unfocused render at the
            // same place.
            if (letters.pixel(point) != withRing.pixel(point))
                ring.append(point);
        }
        const QList<QPoint> glyphs = inked(letters);
        ASSERT_FALSE(ring.isEmpty());
        ASSERT_FALSE(glyphs.isEmpty());
        int closest = std::numeric_limits<int>::max();
        for (const QPoint& r : ring) {
            for (const QPoint& g : glyphs)
                closest = std::min(closest, std::max(std::abs(r.x() - g.x()), std::abs(r.y() - g.y())));
        }
        // At least a point of room between the ring and every letter.
        EXPECT_GE(closest, ratio) << "closest " << closest << " device pixels";
    }
}
