#include "App/AppModel.h"

namespace quillmoor {

void AppModel::handleAway(const AwayPeriod& away)
{
    // Not written yet: absences are not asked about.
    Q_UNUSED(away);
}

} // namespace quillmoor
