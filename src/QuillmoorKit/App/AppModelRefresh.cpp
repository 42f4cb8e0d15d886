#include "App/AppModel.h"

namespace quillmoor {

QCoro::Task<> AppModel::refresh(bool force)
{
    // Not written yet: nothing is fetched from the server.
    Q_UNUSED(force);
    co_return;
}

} // namespace quillmoor
