#include "App/AppModel.h"

#include "App/AppModelPrivate.h"
#include "Core/DurationText.h"
#include "Core/TimerMath.h"

namespace quillmoor {

namespace {

// The menu-bar text is rewritten this long after the elapsed time reaches a whole minute, so that
// truncation never shows the minute before.
constexpr std::chrono::milliseconds menuBarTickLag { 200 };

} // namespace

void AppModel::showBanner(const QString& text, bool isError, std::optional<QString> undoKey)
{
    // A banner may report a change done: the change is on disk before the user reads that.
    flushSave();
    const Banner banner { QUuid::createUuid(), text, isError, std::move(undoKey) };
    // Cancelled first: only the newest banner's countdown may clear it.
    m_private->bannerTask.reset();
    setBanner(banner);
    if (!m_dependencies.systemIntegration)
        return;
    // The timer is the model's own: it goes with the model.
    m_private->bannerTask
        = m_dependencies.scheduler->singleShot(isError ? errorBannerTime : bannerTime, [this, id = banner.id] {
              // A newer banner, or one already undone, is left alone.
              if (m_state.banner && m_state.banner->id == id)
                  setBanner(std::nullopt);
          });
}

void AppModel::updateMenuBar()
{
    m_private->menuBarTimer.reset();
    const std::optional<LocalEntry> current = m_state.phase == Phase::Ready ? running() : std::nullopt;
    if (!current) {
        setMenuBarText(std::nullopt);
        return;
    }
    const qint64 elapsed = TimerMath::elapsed(current->seconds, current->runningSince, m_dependencies.clock());
    setMenuBarText(DurationText::menuBarClock(elapsed));
    if (!m_dependencies.systemIntegration)
        return;
    // Once a minute, just after the elapsed time turns the minute, rather than every second.
    const std::chrono::milliseconds untilNextMinute = std::chrono::seconds(60 - elapsed % 60) + menuBarTickLag;
    m_private->menuBarTimer = m_dependencies.scheduler->singleShot(untilNextMinute, [this] { updateMenuBar(); });
}

} // namespace quillmoor
