/*
 * Stores a running timed entry's reminder title and fire time, and clears it otherwise.
 */
#include "App/RecordingNotifier.h"

namespace quillmoor {

void RecordingNotifier::update(const std::optional<LocalEntry>& running)
{
    if (running && running->runningSince)
        scheduled = Reminder { ForgottenTimerNotifying::title(*running), ForgottenTimerNotifying::fireTime(*running) };
    else
        scheduled.reset();
}

} // namespace quillmoor
