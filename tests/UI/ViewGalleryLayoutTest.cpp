/*
 * Builds each state of the view gallery and checks its layout. layoutFaults walks every widget
 * shown under the gallery's window and returns one message per fault: controls below their size
 * hints, children cut by their parent outside a scroll area, wrapping texts shorter than they
 * need, scroll areas that scroll while their ReadyView could still grow, and overlapping siblings.
 * The parameterised test runs this on every state in the light scheme with compositing forced on,
 * and also checks that the window stays on the scene's screen. Two more tests check that drawing a
 * state leaves the app's language as it was, and that the dark scroll bar has no light pixels.
 */
#include "gallery/ViewGallery.h"

#include "UI/Kit/ChipView.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/TodaySection.h"
#include "UI/Theme/Compositing.h"
#include "support/LanguageTest.h"
#include "support/NamedChild.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// Only buttons, input fields and key caps count as controls, and only they are held to their size
// hints in layoutFaults.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const InputField*>(widget)
        || qobject_cast<const KeyCap*>(widget);
}

// Inside a scroll area, content runs past its viewport by design.
bool scrolls(const QWidget* widget)
{
    // Walks every ancestor, not just the parent, so a widget at any depth inside a scroll area's
    // content is exempt from the "cut by" check.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const QScrollArea*>(up))
            return true;
    }
    return false;
}

QString nameOf(const QWidget* widget)
{
    // The class name, then "#objectName" and any shown text, so each message points at one widget,
    // e.g. ThemedText#total "3 h 02".
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    if (const auto* text = qobject_cast<const ThemedText*>(widget))
        name += QStringLiteral(" \"") + text->text() + u'"';
    else if (const auto* chip = qobject_cast<const ChipView*>(widget))
        name += QStringLiteral(" \"") + chip->chip().label + u'"';
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"") + button->text() + u'"';
    return name;
}

// What is wrong with the layout of `root` and everything shown inside it, one line each.
QStringList layoutFaults(QWidget* root)
{
    // Faults collect as readable lines, so one failed expectation can list all of them at once.
    QStringList faults;
    QList<QWidget*> shown;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // isVisibleTo(root) drops widgets hidden by themselves or by a hidden ancestor. Windows
        // are skipped because their geometry is not in their parent's coordinates.
        if (widget->isVisibleTo(root) && !widget->isWindow())
            shown.append(widget);
    }
    for (QWidget* widget : std::as_const(shown)) {
        const QString name = nameOf(widget);
        const QSize size = widget->size();
        if (isControl(widget)) {
            // The least size is the minimum size hint raised to the preferred height. For example,
            // a 40×20 minimum with a sizeHint height of 28 gives 40×28, so a control may be
            // narrower than it would like but never shorter.
            const QSize least = widget->minimumSizeHint().expandedTo(QSize(0, widget->sizeHint().height()));
            if (size.width() < least.width() || size.height() < least.height())
                faults << QStringLiteral("%1 is %2×%3, smaller than its %4×%5")
                              .arg(name)
                              .arg(size.width())
                              .arg(size.height())
                              .arg(least.width())
                              .arg(least.height());
        }
        QWidget* parent = widget->parentWidget();
        // geometry() is in the parent's coordinates, so containment in parent->rect() means fully
        // inside. Empty geometries are skipped because they draw nothing.
        if (parent && !scrolls(widget) && !parent->rect().contains(widget->geometry()) && !widget->geometry().isEmpty())
            faults << QStringLiteral("%1 at (%2,%3 %4×%5) is cut by %6 (%7×%8)")
                          .arg(name)
                          .arg(widget->x())
                          .arg(widget->y())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(nameOf(parent))
                          .arg(parent->width())
                          .arg(parent->height());
        // Only unlimited texts (maxLines 0) are held to heightForWidth at their current width.
        if (const auto* text = qobject_cast<const ThemedText*>(widget)) {
            // Texts that wrap onto as many lines as they need are never cut short.
            if (text->maxLines() == 0 && size.height() < text->heightForWidth(size.width()))
                faults << QStringLiteral("%1 is cut: %2 high of the %3 it needs")
                              .arg(name)
                              .arg(size.height())
                              .arg(text->heightForWidth(size.width()));
        }
    }
    for (QWidget* widget : std::as_const(shown)) {
        // A screen scrolls only once the window has grown as far as the screen lets it.
        const auto* area = qobject_cast<const QScrollArea*>(widget);
        // Only scroll areas whose content is actually taller than the viewport go on to the check
        // below.
        if (!area || !area->widget() || area->widget()->height() <= area->viewport()->height())
            continue;
        const ReadyView* screen = nullptr;
        // Stops at the nearest ReadyView above the area. If there is none, screen stays null and
        // the area counts as a fault.
        for (const QWidget* up = area->parentWidget(); up && !screen; up = up->parentWidget())
            screen = qobject_cast<const ReadyView*>(up);
        // Scrolling passes only when the ReadyView has a height limit and has reached it. No
        // limit, or a height still below the limit, means the window could have grown instead.
        if (!screen || !screen->heightLimit() || screen->height() < *screen->heightLimit())
            faults << QStringLiteral("%1 scrolls %2 of %3 although its window may grow")
                          .arg(nameOf(widget))
                          .arg(area->widget()->height() - area->viewport()->height())
                          .arg(area->widget()->height());
    }
    // Every pair is compared once, since j starts after i. Only siblings are compared, because
    // only their geometries share coordinates. QRect's right edge is x + width − 1, so widgets
    // that merely touch do not intersect.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            if (a->parentWidget() != b->parentWidget() || a->geometry().isEmpty() || b->geometry().isEmpty())
                continue;
            if (a->geometry().intersects(b->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(a), nameOf(b));
        }
    }
    return faults;
}

} // namespace

namespace quillmoor::test {

// A state reads as its name in the test's messages.
void PrintTo(const GalleryState& state, std::ostream* out)
{
    *out << state.name.toStdString();
}

} // namespace quillmoor::test

namespace {

// Forces compositing on for each test and hands the choice back with nullopt afterwards, so
// gallery windows take the sizes they have under a compositing manager.
class ViewGalleryLayout : public ::testing::TestWithParam<GalleryState> {
protected:
    void SetUp() override { Compositing::setOverride(true); }
    void TearDown() override { Compositing::setOverride(std::nullopt); }
};

} // namespace

TEST_P(ViewGalleryLayout, NoControlIsSqueezedCutOrOverlapped)
{
    const auto scene = ViewGallery::make(GetParam(), ColorScheme::Scheme::Light);
    // The widget the scene displays; every check below starts from it.
    QWidget* shown = scene->shown();
    ASSERT_NE(shown, nullptr);
    QStringList faults = layoutFaults(shown);
    // A scene without a screen skips this check. Otherwise the window's geometry must lie wholly
    // inside the screen's rectangle.
    if (scene->screen && !scene->screen->contains(shown->geometry()))
        faults << QStringLiteral("the window at (%1,%2 %3×%4) leaves the screen's area (%5,%6 %7×%8)")
                      .arg(shown->x())
                      .arg(shown->y())
                      .arg(shown->width())
                      .arg(shown->height())
                      .arg(scene->screen->x())
                      .arg(scene->screen->y())
                      .arg(scene->screen->width())
                      .arg(scene->screen->height());
    // All faults are joined one per line into a single failure message.
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// One test per gallery state. Dashes become underscores for gtest's parameter names, e.g.
// "ready-running" becomes ready_running.
INSTANTIATE_TEST_SUITE_P(EveryState, ViewGalleryLayout, ::testing::ValuesIn(ViewGallery::states().toVector()),
    [](const ::testing::TestParamInfo<GalleryState>& info) {
        // The copy is needed because QString::replace changes the string in place.
        QString name = info.param.name;
        return name.replace(u'-', u'_').toStdString();
    });

namespace {

using ViewGalleryLanguage = test::LanguageTest;

GalleryState stateNamed(const QString& name)
{
    // Linear search by exact name. An unknown name records a non-fatal failure and returns a
    // default-constructed state.
    for (const GalleryState& state : ViewGallery::states()) {
        if (state.name == name)
            return state;
    }
    ADD_FAILURE() << "no state " << name.toStdString();
    return {};
}

} // namespace

TEST_F(ViewGalleryLanguage, EachStateSpeaksItsOwnLanguageWhateverCameBefore)
{
    // The desktop's language, or the German state drawn just before.
    AppLanguage::setCode(QStringLiteral("de"));
    {
        // The scene lives only inside this block, so the language check below runs after it is
        // destroyed.
        const auto scene = ViewGallery::make(stateNamed(QStringLiteral("ready-running")), ColorScheme::Scheme::Light);
        const auto* today = scene->shown()->findChild<TodaySection*>();
        ASSERT_NE(today, nullptr);
        // The total as formatted in German.
        EXPECT_EQ(child<ThemedText>(today, "total")->text(), QStringLiteral("3 h 02"));
    }
    // Drawing a state must leave the app's language code as it was before.
    EXPECT_EQ(AppLanguage::code(), QStringLiteral("de"));
}

TEST(ViewGalleryScrollBar, WhereTheScreenScrollsItsBarTakesThePalettesColours)
{
    // This test has no fixture, so it sets the compositing override itself and clears it at the
    // end.
    Compositing::setOverride(true);
    // The small screen of the stress account in the dark: the sections below the field scroll.
    const auto scene
        = ViewGallery::make(stateNamed(QStringLiteral("small-screen-ready-stress")), ColorScheme::Scheme::Dark);
    // The first scroll area under the shown window, which holds the sections below the field.
    const auto* area = scene->shown()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar may be no wider than ReadyView's constant.
    EXPECT_LE(bar->width(), ReadyView::scrollBarWidth);
    // No light track or arrow buttons: nothing in it is lighter than the palette's muted text.
    const QImage image = bar->grab().toImage();
    // HSL lightness of the dark palette's muted colour; the check below allows 8 above it.
    const int lightest = Palette::dark().muted.lightness();
    int lighter = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Counts only drawn pixels (alpha above 0) that are more than 8 lighter than muted, so
            // transparent parts of the grab never count.
            lighter += pixel.alpha() > 0 && pixel.lightness() > lightest + 8 ? 1 : 0;
        }
    }
    EXPECT_EQ(lighter, 0);
    Compositing::setOverride(std::nullopt);
}
