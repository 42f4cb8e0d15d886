#pragma once

#include "App/Banner.h"
#include "Core/IdlePrompt.h"
#include "UI/Kit/SectionSlot.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace quillmoor {

class AppModel;
class BannerView;
class FooterView;
class ModelFollower;
class QuickAddView;
class TimerCard;

// The popover's screen for a signed-in user, a stack of sections in a fixed order: the away-time
// card (while a prompt is open), the quick-add field, then either the start picker or the running
// timer's card, today's entries and the start button, the banner (while one shows), the footer and
// the settings panel (while open). A section that does not apply is absent, not empty.
//
// Starting or stopping a timer, opening or closing the picker or the settings and raising or
// resolving an away-time question move the sections with the section timing; the banner comes and
// goes with a plain fade over 0.2 s. Before the screen is on screen, and in snapshot mode,
// everything changes at once. The sections follow the model at the end of each turn that changed
// it while the screen is on screen, and catch up when it is shown.
//
// The sections below the quick-add field sit in a scroll area: with a height limit (a small
// screen) the screen is never taller than the limit and that part scrolls instead, with a thin
// scroll bar in the palette's colours that shows only then. Each time the screen is shown it is
// scrolled to its top; the settings opened on screen are scrolled into sight as they come in,
// their top at the top of the visible part, or all of them when they fit. A banner that
// goes while the pointer is over the window leaves its room empty until the pointer leaves, so
// that the buttons below it do not jump under the pointer.
class ReadyView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int scrollBarWidth = 8;

    explicit ReadyView(AppModel* model, QWidget* parent = nullptr);

    // A spring of response 0.4 s without overshoot; with Reduce Motion an ease-out over 0.15 s.
    static SectionSlot::Timing sectionTiming(bool reduceMotion);
    // An ease-out over 0.2 s, with or without Reduce Motion.
    static SectionSlot::Timing bannerTiming();

    // The most the screen may be high; none for as high as its sections are.
    void setHeightLimit(std::optional<int> limit);
    std::optional<int> heightLimit() const { return m_heightLimit; }

    QuickAddView* quickAdd() const { return m_quickAdd; }
    // The scroll area of the sections below the quick-add field.
    QScrollArea* body() const { return m_body; }
    FooterView* footer() const { return m_footer; }
    SectionSlot* timerSlot() const { return m_timer; }
    SectionSlot* todaySlot() const { return m_today; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool pointerInside() const;
    // The held room of a banner that went goes too.
    void releaseBanner();

    // Brings every section in line with the model; what changes moves with its timing. A banner
    // that went by itself (`bannerChanged`) while the pointer is inside leaves its room held.
    void follow(bool bannerChanged);

    QPointer<AppModel> m_model;
    std::optional<int> m_heightLimit;
    QScrollArea* m_body;
    SectionSlot* m_idle;
    QuickAddView* m_quickAdd;
    SectionSlot* m_picker;
    SectionSlot* m_timer;
    SectionSlot* m_today;
    SectionSlot* m_start;
    SectionSlot* m_banner;
    FooterView* m_footer;
    SectionSlot* m_settings;

    // What the sections show now.
    std::optional<IdlePrompt> m_shownPrompt;
    std::optional<QString> m_shownRunningKey;
    // The banner slot holds an empty room where a banner was.
    bool m_holdingBanner = false;
    QPointer<QWidget> m_watchedWindow;
    ModelFollower* m_follower = nullptr;
    // The banner changed since the sections last followed the model.
    bool m_bannerChanged = false;
};

} // namespace quillmoor
