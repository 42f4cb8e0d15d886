/*
 * Supplies the reminder's localized title, with the project name, and its due time after the
 * entry's start.
 */
#include "App/ForgottenTimerNotifying.h"

#include "Core/KitBundleToken.h"

namespace quillmoor {

QString ForgottenTimerNotifying::title(const LocalEntry& entry)
{
    return KitBundleToken::fill(KitBundleToken::text("Still working on %@?",
                                    "The forgotten-timer notification's title, with the project name."),
        { entry.projectName });
}

QDateTime ForgottenTimerNotifying::fireTime(const LocalEntry& entry)
{
    // An entry without runningSince gets an invalid QDateTime rather than a due time.
    return entry.runningSince ? entry.runningSince->addSecs(reminderDelaySeconds) : QDateTime();
}

} // namespace quillmoor
