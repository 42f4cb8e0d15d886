#include "App/AppModel.h"

namespace quillmoor {

void AppModel::stopTimer()
{
    // Not written yet: the entry actions do nothing.
}

} // namespace quillmoor
