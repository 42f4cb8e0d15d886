#include "App/AppModel.h"

#include "App/AppModelPrivate.h"
#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"
#include "Core/TimerMath.h"

#include <cerrno>

namespace quillmoor {

namespace {

// The tray's text is rewritten this long after the elapsed time reaches a whole minute, so that
// truncation never shows the minute before.
constexpr std::chrono::milliseconds trayTickLag { 200 };

// Why saving failed, as the user reads it: the usual causes in the app's words, others in the system's.
QString causeOf(const SaveFailure& failure)
{
    switch (failure.error) {
    case ENOSPC:
    case EDQUOT:
        return KitBundleToken::text("the disk is full", "Why changes cannot be saved, after a colon.");
    case EROFS:
        return KitBundleToken::text("the disk is read-only", "Why changes cannot be saved, after a colon.");
    case EACCES:
    case EPERM:
        return KitBundleToken::text(
            "no permission to write to its data folder", "Why changes cannot be saved, after a colon.");
    default:
        return qt_error_string(failure.error);
    }
}

} // namespace

void AppModel::showBanner(const QString& text, bool isError, std::optional<QString> undoKey)
{
    // A banner may report a change done: the change is on disk before the user reads that.
    flushSave();
    // Nor does any banner hide that changes are not kept while saves fail.
    if (m_private->saveFailureBanner)
        return;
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

// A failed save shows its banner, with no countdown, until a save succeeds: every change meanwhile
// lives only in memory, and a kill would lose it.
void AppModel::reportSave(const std::optional<SaveFailure>& failure)
{
    if (!failure) {
        const std::optional<QUuid> shown = std::exchange(m_private->saveFailureBanner, std::nullopt);
        if (shown && m_state.banner && m_state.banner->id == *shown)
            setBanner(std::nullopt);
        return;
    }
    const QString text
        = KitBundleToken::fill(KitBundleToken::text("Quillmoor can't save your changes on this computer: %@.",
                                   "A banner while saving fails; the argument says why, such as “the disk is full”."),
            { causeOf(*failure) });
    // The same failure again leaves the banner as it is.
    if (m_private->saveFailureBanner && m_state.banner && m_state.banner->text == text)
        return;
    m_private->bannerTask.reset();
    const Banner banner { QUuid::createUuid(), text, true, std::nullopt };
    m_private->saveFailureBanner = banner.id;
    setBanner(banner);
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
    const std::chrono::milliseconds untilNextMinute = std::chrono::seconds(60 - elapsed % 60) + trayTickLag;
    m_private->menuBarTimer = m_dependencies.scheduler->singleShot(untilNextMinute, [this] { updateMenuBar(); });
}

} // namespace quillmoor
