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
    , m_trim(std::move(trim))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, &HeapTrimmer::startTrim);
}

HeapTrimmer::~HeapTrimmer()
{
    if (m_worker.joinable())
        m_worker.join();
}

void HeapTrimmer::request()
{
    m_timer.start();
}

void HeapTrimmer::startTrim()
{
    // One trim at a time: a burst that ended while one runs is trimmed after it.
    if (m_trimming.load(std::memory_order_acquire)) {
        m_timer.start();
        return;
    }
    if (m_worker.joinable())
        m_worker.join();
    m_trimming.store(true, std::memory_order_release);
    try {
        m_worker = std::thread([this] {
            m_trim();
            m_trimming.store(false, std::memory_order_release);
            // Dropped with the trimmer, whose destructor waits for this thread first.
            QMetaObject::invokeMethod(this, &HeapTrimmer::trimEnded, Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        // The heap stays as it is until the next burst ends.
        m_trimming.store(false, std::memory_order_release);
        qCWarning(lcDesktop) << "cannot start trimming the heap:" << error.what();
    }
}

void HeapTrimmer::trimEnded()
{
    if (m_worker.joinable() && !m_trimming.load(std::memory_order_acquire))
        m_worker.join();
    Q_EMIT trimmed();
}

} // namespace quillmoor
