#include "Desktop/HeapTrimmer.h"

#include "Desktop/Logging.h"

#include <malloc.h>

namespace quillmoor {

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, [] {
        const bool released = malloc_trim(0) != 0;
        qCDebug(lcDesktop) << "heap trimmed; pages released:" << released;
    });
}

void HeapTrimmer::request()
{
    m_timer.start();
}

} // namespace quillmoor
