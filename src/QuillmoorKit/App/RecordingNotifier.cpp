#include "App/RecordingNotifier.h"

#include "App/ForgottenTimerNotifier.h"

namespace quillmoor {

void RecordingNotifier::update(const std::optional<LocalEntry>& running)
{
    if (running && running->runningSince)
        scheduled = Reminder{ForgottenTimerNotifier::title(*running), ForgottenTimerNotifier::fireTime(*running)};
    else
        scheduled.reset();
}

} // namespace quillmoor
