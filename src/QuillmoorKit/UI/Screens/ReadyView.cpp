#include "UI/Screens/ReadyView.h"

#include "App/AppModel.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Screens/BannerView.h"
#include "UI/Screens/FooterView.h"
#include "UI/Screens/IdlePromptCard.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/SettingsPanel.h"
#include "UI/Screens/StartPicker.h"
#include "UI/Screens/StartTimerButton.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Screens/TodaySection.h"
#include "UI/Theme/Environment.h"

#include <QCursor>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include <initializer_list>

namespace quillmoor {

namespace {

using Transition = SectionSlot::Transition;

// Holds the sections below the quick-add field: as high as they are, or as high as `room` allows,
// scrolling what does not fit. Transparent, so the popover's own background shows through.
class SectionsScroll : public QScrollArea {
public:
    SectionsScroll(QWidget* sections, std::function<std::optional<int>(int)> room, QWidget* parent)
        : QScrollArea(parent)
        , m_room(std::move(room))
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Sized here, at the height its sections need at the viewport's width: Qt's own resizing
        // goes by minimum sizes, which for wrapping texts are not the heights they take.
        setWidgetResizable(false);
        setWidget(sections);
        viewport()->setAutoFillBackground(false);
        sections->setAutoFillBackground(false);
        sections->installEventFilter(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        styleScrollBar();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int natural = naturalHeight(width);
        const std::optional<int> room = m_room(width);
        return room ? std::clamp(*room, 0, natural) : natural;
    }
    QSize sizeHint() const override { return { widget()->sizeHint().width(), heightForWidth(width()) }; }
    QSize minimumSizeHint() const override { return { 0, 0 }; }

    // Scrolls `slot`'s view into sight now and as it comes in: its top at the top of the visible
    // part, or all of it when it fits. The area grows and the view moves while it comes in, so
    // this holds until its slot has stopped and been laid out; nullptr stops it.
    void reveal(SectionSlot* slot)
    {
        m_revealed = slot;
        revealNow();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == Environment::changeEventType())
            styleScrollBar();
        return QScrollArea::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The sections' height changed: so may this area's.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            fitSections();
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fitSections();
    }

    // The viewport narrows and widens as the scroll bar comes and goes.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fitSections();
        return QScrollArea::viewportEvent(event);
    }

private:
    int naturalHeight(int width) const
    {
        const int height = widget()->heightForWidth(width);
        return height >= 0 ? height : widget()->sizeHint().height();
    }

    void fitSections()
    {
        // The bar shows only while the sections do not fit at the area's whole width, and then
        // stays: were it to come and go with the width they wrap at, a text one line longer at
        // the narrower width would keep it (and the scrolling) although everything fits without it.
        const auto bar = height() >= naturalHeight(this->width()) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
        if (verticalScrollBarPolicy() != bar)
            setVerticalScrollBarPolicy(bar);
        const int width = viewport()->width();
        const QSize size(width, naturalHeight(width));
        if (widget()->size() != size)
            widget()->resize(size);
        revealNow();
    }

    void revealNow()
    {
        const QWidget* view = m_revealed ? m_revealed->view() : nullptr;
        if (!view) {
            m_revealed = nullptr;
            return;
        }
        // The view has its whole height already; its slot clips it while it grows.
        const int top = view->mapTo(widget(), QPoint(0, 0)).y();
        const int visible = viewport()->height();
        QScrollBar* bar = verticalScrollBar();
        const int value
            = view->height() <= visible ? std::clamp(bar->value(), top + view->height() - visible, top) : top;
        bar->setValue(value);
        // Done once the slot has stopped and the sections' layout has given it the view's height.
        if (!m_revealed->isAnimating() && m_revealed->height() == view->height())
            m_revealed = nullptr;
    }

    // A thin bar in the palette's colours, without arrow buttons or a track of its own.
    void styleScrollBar()
    {
        const Palette& palette = Environment::palette(this);
        verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
                           "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px;"
                           " margin: 0 1px; }"
                           "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: %3; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none;"
                           " background: none; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(ReadyView::scrollBarWidth)
                .arg(palette.lineControl.name(), palette.muted.name()));
    }

    std::function<std::optional<int>(int)> m_room;
    QPointer<SectionSlot> m_revealed;
};

// An empty room of a given height.
class Room : public QWidget {
public:
    explicit Room(int height)
        : m_height(height)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return { 0, m_height }; }

private:
    int m_height;
};

int heightAt(const QWidget* widget, int width)
{
    if (widget->isHidden())
        return 0;
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return height >= 0 ? height : widget->sizeHint().height();
}

} // namespace

ReadyView::ReadyView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_idle(new SectionSlot(this))
    , m_quickAdd(new QuickAddView(model, true, {}, this))
    , m_picker(new SectionSlot(this))
    , m_timer(new SectionSlot(this))
    , m_today(new SectionSlot(this))
    , m_start(new SectionSlot(this))
    , m_banner(new SectionSlot(this))
    , m_footer(new FooterView(model, this))
    , m_settings(new SectionSlot(this))
{
    m_idle->setObjectName(QStringLiteral("idleSlot"));
    m_picker->setObjectName(QStringLiteral("pickerSlot"));
    m_start->setObjectName(QStringLiteral("startSlot"));
    m_banner->setObjectName(QStringLiteral("bannerSlot"));
    m_settings->setObjectName(QStringLiteral("settingsSlot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(m_idle);
    layout->addWidget(m_quickAdd);
    auto* sections = new QWidget;
    auto* below = new QVBoxLayout(sections);
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(spacing);
    for (QWidget* section :
        std::initializer_list<QWidget*> { m_picker, m_timer, m_today, m_start, m_banner, m_footer, m_settings })
        below->addWidget(section);
    m_body = new SectionsScroll(
        sections,
        [this](int width) -> std::optional<int> {
            if (!m_heightLimit)
                return std::nullopt;
            const int idle = heightAt(m_idle, width);
            return *m_heightLimit - idle - (idle > 0 ? spacing : 0) - heightAt(m_quickAdd, width) - spacing;
        },
        this);
    // Its height follows the quick-add field's and the away card's: an item that remembers the
    // area's answers (as addWidget's does, until the area itself changes) would keep the room it
    // had before the field grew, and the screen would pass its limit.
    layout->addItem(new QWidgetItem(m_body));

    m_follower = new ModelFollower(this, [this] { follow(std::exchange(m_bannerChanged, false)); });
    // Only a timer that starts or stops moves the sections; other changes of the entries redraw in
    // place, which the sections do by themselves.
    m_follower->follow(
        model, &AppModel::pendingIdleChanged, &AppModel::showPickerChanged, &AppModel::showSettingsChanged);
    m_follower->follow(model, &AppModel::entriesChanged);
    connect(model, &AppModel::bannerChanged, this, [this] {
        // Only a banner that goes on screen may leave its room behind.
        if (isVisible())
            m_bannerChanged = true;
        m_follower->changed();
    });
    follow(false);
}

void ReadyView::setHeightLimit(std::optional<int> limit)
{
    if (limit == m_heightLimit)
        return;
    m_heightLimit = limit;
    m_body->updateGeometry();
}

bool ReadyView::pointerInside() const
{
    const QWidget* window = this->window();
    return window->isVisible() && window->rect().contains(window->mapFromGlobal(QCursor::pos()));
}

void ReadyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The popover opens at its top, wherever it was scrolled when it closed.
    if (!event->spontaneous()) {
        static_cast<SectionsScroll*>(m_body)->reveal(nullptr);
        m_body->verticalScrollBar()->setValue(0);
    }
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

bool ReadyView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && (event->type() == QEvent::Leave || event->type() == QEvent::Hide))
        releaseBanner();
    return QWidget::eventFilter(watched, event);
}

void ReadyView::releaseBanner()
{
    if (!m_holdingBanner)
        return;
    m_holdingBanner = false;
    const bool animates = isVisible() && !Environment::snapshotMode(this);
    m_banner->setView(nullptr, Transition::Fade, animates ? std::optional(bannerTiming()) : std::nullopt);
}

SectionSlot::Timing ReadyView::sectionTiming(bool reduceMotion)
{
    if (reduceMotion)
        return { SectionSlot::Timing::Curve::EaseOut, 0.15 };
    return { SectionSlot::Timing::Curve::Spring, 0.4 };
}

SectionSlot::Timing ReadyView::bannerTiming()
{
    return { SectionSlot::Timing::Curve::EaseOut, 0.2 };
}

void ReadyView::follow(bool bannerChanged)
{
    if (!m_model)
        return;
    AppModel& model = *m_model;

    // Sections move with the section timing and the banner with its own; nothing moves before the
    // screen is on screen.
    std::optional<SectionSlot::Timing> timing;
    std::optional<SectionSlot::Timing> bannerMove;
    if (isVisible() && !Environment::snapshotMode(this)) {
        timing = sectionTiming(Environment::reduceMotion(this));
        bannerMove = bannerTiming();
    }
    const Transition growing = Environment::reduceMotion(this) ? Transition::Fade : Transition::FadeAndScale;

    const std::optional<IdlePrompt>& prompt = model.pendingIdle();
    if (prompt != m_shownPrompt) {
        auto* card = qobject_cast<IdlePromptCard*>(m_idle->view());
        if (prompt && card)
            card->setPrompt(*prompt);
        else
            m_idle->setView(prompt ? new IdlePromptCard(&model, *prompt) : nullptr, growing, timing);
        m_shownPrompt = prompt;
    }

    const bool picking = model.showPicker();
    if (picking != (m_picker->view() != nullptr))
        m_picker->setView(picking ? new StartPicker(&model) : nullptr, growing, timing);

    const std::optional<LocalEntry> running = picking ? std::nullopt : model.running();
    const std::optional<QString> runningKey = running ? std::optional(running->key) : std::nullopt;
    if (runningKey != m_shownRunningKey) {
        m_timer->setView(running ? new TimerCard(&model, *running) : nullptr, growing, timing);
        m_shownRunningKey = runningKey;
    } else if (running) {
        if (auto* card = qobject_cast<TimerCard*>(m_timer->view()))
            card->setEntry(*running);
    }

    if (picking == (m_today->view() != nullptr)) {
        m_today->setView(picking ? nullptr : new TodaySection(&model), Transition::Fade, timing);
        m_start->setView(picking ? nullptr : new StartTimerButton(&model), Transition::Fade, timing);
    }

    const std::optional<Banner>& banner = model.banner();
    auto* bannerView = qobject_cast<BannerView*>(m_banner->view());
    if (banner && bannerView) {
        bannerView->setBanner(*banner);
    } else if (!banner && bannerView && bannerChanged && pointerInside()) {
        // Gone by itself under the pointer: an empty room of the same height until the pointer leaves.
        m_banner->setView(new Room(bannerView->height()), Transition::Fade, std::nullopt);
        m_holdingBanner = true;
    } else if (banner || bannerView) {
        m_holdingBanner = false;
        m_banner->setView(banner ? new BannerView(&model, *banner) : nullptr, Transition::Fade, bannerMove);
    }

    const bool settings = model.showSettings();
    if (settings != (m_settings->view() != nullptr)) {
        m_settings->setView(settings ? new SettingsPanel(&model) : nullptr, growing, timing);
        // Opened on screen (the gear): at the bottom of a screen that may scroll, so brought into sight.
        if (settings && isVisible())
            static_cast<SectionsScroll*>(m_body)->reveal(m_settings);
    }
}

} // namespace quillmoor
