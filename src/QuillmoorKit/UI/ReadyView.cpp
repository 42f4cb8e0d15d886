/*
 * Stacks the ready screen's sections in a fixed order, each in a slot that swaps its view in and
 * out with a transition. Model signals call follow(), which compares what the model holds with
 * what each slot shows. Only views whose presence or identity changed are replaced; the rest are
 * updated in place. Changes animate only while visible and not in snapshot mode: a spring, or a
 * short ease-out with reduced motion, for sections, and a fixed ease-out for the banner.
 */
#include "UI/ReadyView.h"

#include "App/AppModel.h"
#include "UI/BannerView.h"
#include "UI/Environment.h"
#include "UI/FooterView.h"
#include "UI/IdlePromptCard.h"
#include "UI/QuickAddView.h"
#include "UI/SettingsPanel.h"
#include "UI/StartPicker.h"
#include "UI/StartTimerButton.h"
#include "UI/TimerCard.h"
#include "UI/TodaySection.h"

#include <QVBoxLayout>

#include <initializer_list>

namespace quillmoor {

namespace {

using Transition = SectionSlot::Transition;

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* section : std::initializer_list<QWidget*>{
             m_idle, m_quickAdd, m_picker, m_timer, m_today, m_start, m_banner, m_footer, m_settings})
        layout->addWidget(section);

    connect(model, &AppModel::pendingIdleChanged, this, [this] { follow(Change::Section); });
    connect(model, &AppModel::showPickerChanged, this, [this] { follow(Change::Section); });
    connect(model, &AppModel::showSettingsChanged, this, [this] { follow(Change::Section); });
    connect(model, &AppModel::entriesChanged, this, [this] {
        // Only a timer that starts or stops moves the sections; other changes redraw in place.
        const std::optional<LocalEntry> running = m_model ? m_model->running() : std::nullopt;
        const std::optional<QString> key = running ? std::optional(running->key) : std::nullopt;
        // The running entry's key is compared with the shown one, so a different entry, or none,
        // counts as a section change and the same key stays silent.
        follow(key != m_shownRunningKey ? Change::Section : Change::Silent);
    });
    connect(model, &AppModel::bannerChanged, this, [this] { follow(Change::Banner); });
    // Fills the slots once at construction, silently and before the widget is shown, so nothing
    // animates.
    follow(Change::Silent);
}

SectionSlot::Timing ReadyView::sectionTiming(bool reduceMotion)
{
    if (reduceMotion)
        return {SectionSlot::Timing::Curve::EaseOut, 0.15};
    return {SectionSlot::Timing::Curve::Spring, 0.4};
}

SectionSlot::Timing ReadyView::bannerTiming()
{
    return {SectionSlot::Timing::Curve::EaseOut, 0.2};
}

void ReadyView::follow(Change change)
{
    if (!m_model)
        return;
    AppModel& model = *m_model;

    std::optional<SectionSlot::Timing> timing;
    // Without a timing the slots swap at once.
    if (isVisible() && !Environment::snapshotMode(this)) {
        if (change == Change::Section)
            timing = sectionTiming(Environment::reduceMotion(this));
        else if (change == Change::Banner)
            timing = bannerTiming();
    }
    const Transition growing = Environment::reduceMotion(this) ? Transition::Fade : Transition::FadeAndScale;

    const std::optional<IdlePrompt>& prompt = model.pendingIdle();
    // A new prompt while a card is showing is passed into that card rather than building another.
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

    // While picking, the timer slot is emptied as if no timer ran.
    const std::optional<LocalEntry> running = picking ? std::nullopt : model.running();
    const std::optional<QString> runningKey = running ? std::optional(running->key) : std::nullopt;
    // A different key replaces the card; the same key passes the updated entry to the existing
    // card.
    if (runningKey != m_shownRunningKey) {
        m_timer->setView(running ? new TimerCard(&model, *running) : nullptr, growing, timing);
        m_shownRunningKey = runningKey;
    } else if (running) {
        if (auto* card = qobject_cast<TimerCard*>(m_timer->view()))
            card->setEntry(*running);
    }

    // Today and the start button show exactly while not picking, and the today slot's presence
    // stands for both.
    if (picking == (m_today->view() != nullptr)) {
        m_today->setView(picking ? nullptr : new TodaySection(&model), Transition::Fade, timing);
        m_start->setView(picking ? nullptr : new StartTimerButton(&model), Transition::Fade, timing);
    }

    const std::optional<Banner>& banner = model.banner();
    auto* bannerView = qobject_cast<BannerView*>(m_banner->view());
    // An existing banner view takes a new banner in place; only a banner appearing or disappearing
    // swaps the slot.
    if (banner && bannerView)
        bannerView->setBanner(*banner);
    else if (banner || bannerView)
        m_banner->setView(banner ? new BannerView(&model, *banner) : nullptr, Transition::Fade, timing);

    const bool settings = model.showSettings();
    // As with the picker, only a change of presence swaps the slot, so an open panel is kept
    // rather than rebuilt.
    if (settings != (m_settings->view() != nullptr))
        m_settings->setView(settings ? new SettingsPanel(&model) : nullptr, growing, timing);
}

} // namespace quillmoor
