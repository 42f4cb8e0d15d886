/*
 * Checks the theme layer. It covers Palette's light and dark colour sets (opacity, contrast and
 * fixed values), how Environment settings resolve through the widget tree and which widgets are
 * told of a change, Typo's fonts, TabularDigits' fixed-width digit layout, and BrandImages' tray
 * mark. Tests that change the shared colour scheme or reduced motion use the ThemeTest fixture,
 * which resets both before and after each test, so no test sees another test's appearance. Colours
 * are compared as hex strings so that failures print readably.
 */
#include "ThemeFixture.h"

#include "UI/Kit/BrandImages.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Palette.h"
#include "UI/Theme/TabularDigits.h"
#include "UI/Theme/Typo.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillmoor;

namespace {

using EnvironmentTest = test::ThemeTest;

// Pointers to the 24 Palette colour members that the opacity test loops over; applying one as
// palette->*member reads that colour from either set.
constexpr QColor Palette::*allColors[] = { &Palette::ink, &Palette::inkFill, &Palette::onInk, &Palette::onInkMuted,
    &Palette::seal, &Palette::sealFill, &Palette::onSeal, &Palette::alertTint, &Palette::text, &Palette::mutedStrong,
    &Palette::muted, &Palette::popover, &Palette::surface, &Palette::field, &Palette::line, &Palette::lineControl,
    &Palette::timerButton, &Palette::timerButtonStop, &Palette::chip, &Palette::chipText, &Palette::inverse,
    &Palette::onInverse, &Palette::desktop, &Palette::menuBar };

// Counts the environment changes a widget is told of.
class ChangeCounter : public QWidget {
public:
    using QWidget::QWidget;
    // Starts at zero for each widget and only ever grows.
    int changes = 0;

protected:
    // Counts first and then passes the event on, so the widget's normal handling is kept.
    bool event(QEvent* event) override
    {
        // Only events of Environment's change type are counted; all others pass straight through.
        if (event->type() == Environment::changeEventType())
            ++changes;
        return QWidget::event(event);
    }
};

} // namespace

// Every colour in both sets is fully opaque except the menu bar, whose alpha must be 0.92 within
// 0.002: an 8-bit alpha of 235 gives 235/255 ≈ 0.9216 and passes, while 234 gives ≈ 0.9176 and
// fails.
TEST(Palette, OnlyTheMenuBarColourIsTranslucent)
{
    // Both sets are returned by reference, so the loop takes their addresses.
    for (const Palette* palette : { &Palette::light(), &Palette::dark() }) {
        for (QColor Palette::*color : allColors) {
            // A pointer-to-member comparison picks out the one translucent role.
            if (color == &Palette::menuBar)
                EXPECT_NEAR((palette->*color).alphaF(), 0.92, 0.002);
            else
                EXPECT_EQ((palette->*color).alpha(), 255) << test::hex(palette->*color).toStdString();
        }
    }
}

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor& color)
{
    // Linearises an sRGB channel in 0..1: small values are divided by 12.92 and the rest follow
    // the 2.4 power curve, so 0.5, for example, becomes about 0.214.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights favour green; white gives 1 and black gives 0.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 terms keep black from dividing by zero; the ratio runs from 1 for equal colours to
    // 21 for black on white, since (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(Palette, DarkChipsStandOutFromThePopoverAndKeepTheirTextsLegible)
{
    // Chips need only a visible step from the popover, 1.3, while anything written on a chip needs
    // 4.5, the guideline level for normal text.
    const Palette& dark = Palette::dark();
    // The fill of chips, candidate rows, the picker's selected row, key caps and banners.
    EXPECT_GE(contrast(dark.chip, dark.popover), 1.3);
    // Chip labels and the play symbol, names, key caps, the candidates' client and task.
    for (QColor Palette::*onChip :
        { &Palette::chipText, &Palette::ink, &Palette::text, &Palette::mutedStrong, &Palette::muted })
        EXPECT_GE(contrast(dark.*onChip, dark.chip), 4.5) << test::hex(dark.*onChip).toStdString();
    // The light set keeps its value.
    EXPECT_EQ(test::hex(Palette::light().chip), QStringLiteral("#ffeef3ee"));
}

// Colours that are equal in one set stay separate members, because the other set gives them
// different values; seal, for example, equals sealFill in the light set but differs from it in the
// dark set.
TEST(Palette, EqualValuesStaySeparateRoles)
{
    const Palette& light = Palette::light();
    const Palette& dark = Palette::dark();
    EXPECT_EQ(light.ink, light.inkFill);
    EXPECT_EQ(light.seal, light.sealFill);
    EXPECT_EQ(light.text, light.timerButtonStop);
    EXPECT_EQ(light.text, light.inverse);
    // The dark timer card is not drawn in the dark accent.
    EXPECT_EQ(test::hex(dark.inkFill), QStringLiteral("#ff216f52"));
    EXPECT_EQ(test::hex(dark.ink), QStringLiteral("#ff62bf96"));
    // The dark set separates pairs that the light set merges.
    EXPECT_NE(dark.seal, dark.sealFill);
    EXPECT_NE(dark.text, dark.inverse);
    EXPECT_EQ(test::hex(light.surface), QStringLiteral("#ffffffff"));
    EXPECT_EQ(test::hex(dark.onInverse), QStringLiteral("#ff0d1512"));
}

TEST_F(EnvironmentTest, ThemedViewsTakeTheDarkPaletteOnlyForTheDarkScheme)
{
    // Renders a real themed widget; only the colour scheme changes between the two renders.
    KeyCap cap(QStringLiteral("K"));
    cap.resize(cap.sizeHint());
    // Three pixels in from the right edge at mid-height, a point expected to show the cap's fill
    // in the chip colour.
    const QPoint inside(cap.width() - 3, cap.height() / 2);
    EXPECT_EQ(test::hex(test::render(cap).pixelColor(inside)), test::hex(Palette::light().chip));
    // No event processing is needed, because render paints afresh with the scheme in effect at
    // that moment.
    ColorScheme::shared().setScheme(ColorScheme::Scheme::Dark);
    EXPECT_EQ(test::hex(test::render(cap).pixelColor(inside)), test::hex(Palette::dark().chip));
    // Palette::of returns the very objects that light() and dark() return, not copies.
    EXPECT_EQ(&Palette::of(ColorScheme::Scheme::Light), &Palette::light());
    EXPECT_EQ(&Palette::of(ColorScheme::Scheme::Dark), &Palette::dark());
}

TEST_F(EnvironmentTest, ValuesComeFromTheNearestWidgetThatSetsThem)
{
    // middle and leaf are owned by root and deleted with it.
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    // With nothing set anywhere, each value falls back: snapshot mode off, the application's light
    // scheme and motion on.
    EXPECT_FALSE(Environment::snapshotMode(leaf));
    EXPECT_EQ(Environment::colorScheme(leaf), ColorScheme::Scheme::Light);
    EXPECT_FALSE(Environment::reduceMotion(leaf));

    Environment::setSnapshotMode(&root, true);
    Environment::setColorScheme(middle, ColorScheme::Scheme::Dark);
    EXPECT_TRUE(Environment::snapshotMode(leaf));
    EXPECT_EQ(Environment::colorScheme(leaf), ColorScheme::Scheme::Dark);
    // A setting on middle reaches its descendants but not its ancestor root.
    EXPECT_EQ(Environment::colorScheme(&root), ColorScheme::Scheme::Light);
    EXPECT_EQ(&Environment::palette(leaf), &Palette::dark());

    // A nearer setting wins; removing it lets the outer one apply again.
    Environment::setSnapshotMode(middle, false);
    // middle's explicit false hides root's true from leaf.
    EXPECT_FALSE(Environment::snapshotMode(leaf));
    // nullopt removes middle's own value, so the lookup continues up to root again.
    Environment::setSnapshotMode(middle, std::nullopt);
    EXPECT_TRUE(Environment::snapshotMode(leaf));

    // Without a setting of their own, widgets follow the application.
    ReduceMotion::shared().setOn(true);
    // No widget sets reduced motion, so leaf follows the shared setting.
    EXPECT_TRUE(Environment::reduceMotion(leaf));
    // leaf's own false outranks the shared true.
    Environment::setReduceMotion(leaf, false);
    EXPECT_FALSE(Environment::reduceMotion(leaf));
    // Clears middle's Dark, so leaf follows the shared scheme again, which is then set to Dark.
    Environment::setColorScheme(middle, std::nullopt);
    ColorScheme::shared().setScheme(ColorScheme::Scheme::Dark);
    EXPECT_EQ(Environment::colorScheme(leaf), ColorScheme::Scheme::Dark);
}

TEST_F(EnvironmentTest, AChangeIsToldToEveryWidgetConcernedAndNoOther)
{
    // root and elsewhere are unrelated widgets on the stack; inside and deeper are owned by root.
    ChangeCounter root;
    auto* inside = new ChangeCounter(&root);
    auto* deeper = new ChangeCounter(inside);
    ChangeCounter elsewhere;

    // A per-widget setting is told to that widget and its descendants only: inside and deeper
    // reach 1, while root and elsewhere stay at 0.
    Environment::setSnapshotMode(inside, true);
    EXPECT_EQ(root.changes, 0);
    EXPECT_EQ(inside->changes, 1);
    EXPECT_EQ(deeper->changes, 1);
    EXPECT_EQ(elsewhere.changes, 0);

    // An application-wide change is told to every widget: root and elsewhere reach 1 and deeper
    // reaches 2.
    ColorScheme::shared().setScheme(ColorScheme::Scheme::Dark);
    EXPECT_EQ(root.changes, 1);
    EXPECT_EQ(deeper->changes, 2);
    EXPECT_EQ(elsewhere.changes, 1);
    // Setting the same scheme again changes nothing and tells nobody.
    ColorScheme::shared().setScheme(ColorScheme::Scheme::Dark);
    EXPECT_EQ(elsewhere.changes, 1);
    // A reduced-motion change is application-wide too, so elsewhere reaches 2.
    ReduceMotion::shared().setOn(true);
    EXPECT_EQ(elsewhere.changes, 2);
}

TEST(Typo, SizesArePointsOfTheLayoutAtTheirWeights)
{
    struct Case {
        const char* name;
        // Held by reference, since Typo's fonts are returned by reference, as the identity check
        // at the end confirms.
        const QFont& font;
        qreal points;
        QFont::Weight weight;
    };
    const Case cases[] = {
        { "title", Typo::title(), 14, QFont::Bold },
        { "body", Typo::body(), 13, QFont::Normal },
        { "bodyStrong", Typo::bodyStrong(), 13, QFont::DemiBold },
        { "label", Typo::label(), 13, QFont::Bold },
        { "detail", Typo::detail(), 11.5, QFont::Normal },
        { "caption", Typo::caption(), 11, QFont::Normal },
        { "chip", Typo::chip(), 12, QFont::DemiBold },
        { "input", Typo::input(), 14, QFont::Normal },
        { "figure", Typo::figure(), 13, QFont::Bold },
        { "clock", Typo::clock(), 22, QFont::ExtraBold },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sizes are stated as layout pixels at 96 per inch: the title's 14 means a pointSizeF of
        // 10.5, since 10.5 × 96 / 72 = 14.
        EXPECT_DOUBLE_EQ(c.font.pointSizeF() * 96 / 72, c.points);
        EXPECT_EQ(c.font.weight(), c.weight);
        // Each font keeps the application font's family.
        EXPECT_EQ(c.font.family(), QGuiApplication::font().family());
    }
    // On a 96 dpi screen a size in points is that many pixels.
    EXPECT_EQ(QFontInfo(Typo::input()).pixelSize(), 14);
    // Expanded where the family has such a face; never a regular face stretched.
    EXPECT_EQ(
        Typo::clock().stretch(), Typo::hasExpandedFace(Typo::clock()) ? int(QFont::Expanded) : int(QFont::AnyStretch));
    // The same object on each call, so the font is built only once.
    EXPECT_EQ(&Typo::clock(), &Typo::clock());
}

TEST(TabularDigits, EveryDigitTakesTheWidestDigitsAdvance)
{
    const QFont& font = Typo::figure();
    const QFontMetricsF metrics(font);
    // The widest digit's advance, the cell that every digit is laid out in.
    const qreal cell = TabularDigits::digitAdvance(font);
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        EXPECT_LE(metrics.horizontalAdvance(QChar(digit)), cell);
    // A clock keeps its width whichever digits it shows.
    EXPECT_DOUBLE_EQ(
        TabularDigits::width(font, QStringLiteral("1:11:11")), TabularDigits::width(font, QStringLiteral("0:08:48")));
    // "7 h 05" holds three digits, so its width is three cells plus the advance of " h " measured
    // as ordinary text.
    EXPECT_DOUBLE_EQ(TabularDigits::width(font, QStringLiteral("7 h 05")),
        3 * cell + metrics.horizontalAdvance(QStringLiteral(" h ")));
}

TEST(TabularDigits, DrawsEachDigitInsideItsCell)
{
    const QFont& font = Typo::clock();
    const QString text = QStringLiteral("11");
    const qreal cell = TabularDigits::digitAdvance(font);
    // Three cells wide, so the two digits fill the first two cells and the third should stay
    // empty.
    QImage image(static_cast<int>(cell * 3), 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Drawn left-aligned, so the first cell starts at x = 0 and the cell boundaries fall at
    // multiples of cell.
    TabularDigits::draw(painter, QRectF(0, 0, image.width(), image.height()), Qt::AlignLeft, text);
    painter.end();
    // Narrow ones are centred in their cells: ink in both cells, none at the far edges of the pair.
    auto inkInColumns = [&](int from, int to) {
        for (int x = std::max(0, from); x < std::min(image.width(), to); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y).alpha() > 0)
                    return true;
            }
        }
        return false;
    };
    // Each "1" is narrower than its cell; ink in both cells shows that the second digit is placed
    // by cell and not right after the first glyph's advance.
    EXPECT_TRUE(inkInColumns(0, static_cast<int>(cell)));
    EXPECT_TRUE(inkInColumns(static_cast<int>(cell), static_cast<int>(2 * cell)));
    // Starts one pixel past the second cell, which tolerates a single pixel of spill at the
    // boundary.
    EXPECT_FALSE(inkInColumns(static_cast<int>(2 * cell) + 1, image.width()));
}

TEST(BrandImages, TheTrayMarkIsAMaskDescribedAsTheProduct)
{
    // The address check confirms that a second call returns the same shared instance.
    const BrandImages::TemplateImage& image = BrandImages::menuBarTemplate();
    EXPECT_EQ(&image, &BrandImages::menuBarTemplate());
    EXPECT_FALSE(image.icon.isNull());
    // Flagged as a mask, so only its shape counts and not its colours.
    EXPECT_TRUE(image.icon.isMask());
    EXPECT_EQ(image.accessibilityDescription, QStringLiteral("Quillmoor"));
    // The product mark, at single and double density, not the fallback's sizes.
    EXPECT_EQ(image.icon.availableSizes(), (QList<QSize> { QSize(22, 22), QSize(44, 44) }));
}

TEST(BrandImages, WithoutTheImageResourceAClockFaceStandsIn)
{
    // A resource path that does not exist makes makeTrayTemplate draw its own mark, still a mask
    // with the same description.
    const BrandImages::TemplateImage image = BrandImages::makeTrayTemplate(QStringLiteral(":/nothing/here.png"));
    EXPECT_FALSE(image.icon.isNull());
    EXPECT_TRUE(image.icon.isMask());
    EXPECT_EQ(image.accessibilityDescription, QStringLiteral("Quillmoor"));
    const QImage drawn = image.icon.pixmap(22, 22).toImage();
    // More than 20 of the 22×22 pixels are near black, within 10 per channel.
    EXPECT_GT(test::countNear(drawn, Qt::black, 10), 20);
    // A ring: its middle between the hands and the rim is empty.
    EXPECT_EQ(drawn.pixelColor(6, 16).alpha(), 0);
}

TEST(BrandImages, TheTrayMarkIsDrawnInTheColourOfItsPanel)
{
    const QIcon& mark = BrandImages::menuBarTemplate().icon;
    for (auto tone : { BrandImages::PanelTone::Dark, BrandImages::PanelTone::Light }) {
        // A 22-point mark at ratio 2 comes out 44 pixels square.
        const QImage image = BrandImages::render(mark, QSize(22, 22), 2, tone).toImage();
        ASSERT_EQ(image.size(), QSize(44, 44));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are checked, because antialiased edge pixels blend with
                // transparency.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(test::hex(pixel), test::hex(BrandImages::tint(tone)));
                }
            }
        }
        // More than 100 opaque pixels are required, so a nearly empty render cannot pass the
        // colour check vacuously.
        EXPECT_GT(opaque, 100);
        // The bottom-left corner stays transparent, so the mark is not drawn over a filled
        // background.
        EXPECT_EQ(image.pixelColor(0, image.height() - 1).alpha(), 0);
    }
    // Dark panels get a white mark, and light panels a dark one with a lightness under 0.2.
    EXPECT_EQ(BrandImages::tint(BrandImages::PanelTone::Dark), QColor(Qt::white));
    EXPECT_LT(BrandImages::tint(BrandImages::PanelTone::Light).lightnessF(), 0.2);
}
