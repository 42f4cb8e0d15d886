#include "Desktop/HeapTrimmer.h"

#include "Desktop/Logging.h"

#include <malloc.h>

namespace quillmoor {

void HeapTrimmer::releaseFreeHeap()
{
    const bool released = malloc_trim(0) != 0;
    qCDebug(lcDesktop) << "heap trimmed; pages released:" << released;
}

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds delay, std::function<void()> trim, QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, std::move(trim));
}

void HeapTrimmer::request()
{
    m_timer.start();
}

} // namespace quillmoor
